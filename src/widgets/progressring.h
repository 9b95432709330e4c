#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class QLabel;

namespace pemora {

// A circular progress ring with a short label in its middle. The arc starts at the top and runs
// clockwise over the share given, clamped to 0 to 1; no share at all turns it into a rotating
// arc.
class ProgressRing : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double drawnFraction READ drawnFraction)
    Q_PROPERTY(bool indeterminate READ indeterminate)

public:
    explicit ProgressRing(QWidget *parent = nullptr);

    void setRatio(std::optional<double> ratio);
    void setLabel(const QString &text);

    // The clamped share the arc covers; 0 while rotating.
    double drawnFraction() const;
    bool indeterminate() const { return !m_ratio.has_value(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    std::optional<double> m_ratio;
    QVariantAnimation m_spin;
};

} // namespace pemora
