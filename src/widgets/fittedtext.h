#pragma once

#include <QLabel>

namespace pemora {

// A block of text drawn at a given size and shrunk as a whole, keeping its proportions, when its
// longest line is wider than the space available. Never enlarged. A label that paints itself, so
// that screen readers take it for the static text it is.
class FittedText : public QLabel {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale)

public:
    FittedText(const QString &text, int pixelSize, QWidget *parent = nullptr);

    double scale() const { return scaleForWidth(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double scaleForWidth(int width) const;
    QSize naturalSize() const;

    QFont m_font;
};

} // namespace pemora
