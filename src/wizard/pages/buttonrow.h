#pragma once

#include "widgets/stepbutton.h"
#include "wizard/buttonlayout.h"

#include <QWidget>

class QHBoxLayout;

namespace pemora {

// The row under the page. Its buttons live as long as the row; every refresh lays out the
// elements of the current step and sets their enabled states.
class ButtonRow : public QWidget {
    Q_OBJECT

public:
    explicit ButtonRow(QWidget *parent = nullptr);

    void showElements(const QList<ButtonRowElement> &elements);

    StepButton *nextButton() const { return m_next; }
    StepButton *backButton() const { return m_back; }
    StepButton *finishButton() const { return m_finish; }

private:
    StepButton *buttonFor(ButtonRowElement::Kind kind) const;

    QHBoxLayout *m_layout;
    QList<ButtonRowElement> m_shown;
    StepButton *m_back;
    StepButton *m_next;
    StepButton *m_finish;
};

} // namespace pemora
