#pragma once

#include "stepperbuttons.h"

#include <QPushButton>
#include <QWidget>

class QHBoxLayout;

namespace pemora {

// A raised button that Enter and Return press as well as Space.
class StepButton : public QPushButton {
    Q_OBJECT

public:
    enum class Look { Filled, Outlined, Text };

    StepButton(const QString &text, Look look, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The row under the page. Its buttons live as long as the row; every refresh lays out the
// elements of the current step and sets their enabled states.
class ButtonRow : public QWidget {
    Q_OBJECT

public:
    explicit ButtonRow(QWidget *parent = nullptr);

    void showElements(const QList<StepperElement> &elements);

    StepButton *nextButton() const { return m_next; }
    StepButton *backButton() const { return m_back; }
    StepButton *finishButton() const { return m_finish; }

private:
    StepButton *buttonFor(StepperElement::Kind kind) const;

    QHBoxLayout *m_layout;
    QList<StepperElement> m_shown;
    StepButton *m_back;
    StepButton *m_next;
    StepButton *m_finish;
};

} // namespace pemora
