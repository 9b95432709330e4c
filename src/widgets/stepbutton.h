#pragma once

#include <QPushButton>

namespace pemora {

// A raised button in one of the program's looks, that Enter and Return press as well as Space.
class StepButton : public QPushButton {
    Q_OBJECT

public:
    enum class Look { Filled, Outlined, Text };

    StepButton(const QString &text, Look look, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace pemora
