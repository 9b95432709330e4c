#pragma once

#include <QAbstractButton>

namespace pemora {

// A two-state on/off switch. Qt Widgets has none; a checkable button with its own painting keeps
// the keyboard, focus and accessibility behaviour of a check box.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace pemora
