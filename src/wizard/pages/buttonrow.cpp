/*
 * Shows the wizard's buttons in the order a list of elements gives. The three buttons are created
 * once and live as long as the row; showElements rebuilds only the layout around them, using
 * buttonFor to tell buttons from gaps.
 */
#include "buttonrow.h"

#include "wizard/wizardtexts.h"

#include <QHBoxLayout>

namespace pemora {

ButtonRow::ButtonRow(QWidget *parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)),
      m_back(new StepButton(texts::backButton, StepButton::Look::Outlined, this)),
      m_next(new StepButton(texts::nextButton, StepButton::Look::Filled, this)),
      m_finish(new StepButton(texts::finishButton, StepButton::Look::Filled, this)) {
    m_back->setObjectName(QStringLiteral("backButton"));
    m_next->setObjectName(QStringLiteral("nextButton"));
    m_finish->setObjectName(QStringLiteral("finishButton"));
    m_layout->setContentsMargins(24, 8, 24, 16);
    m_layout->setSpacing(0);
    // The tab order is fixed here, whatever order the elements are shown in; hidden buttons are
    // skipped.
    setTabOrder(m_back, m_next);
    setTabOrder(m_next, m_finish);
}

StepButton *ButtonRow::buttonFor(ButtonRowElement::Kind kind) const {
    switch (kind) {
    case ButtonRowElement::Kind::Next:
        return m_next;
    case ButtonRowElement::Kind::Back:
        return m_back;
    case ButtonRowElement::Kind::Finish:
        return m_finish;
    case ButtonRowElement::Kind::Gap:
        break;
    }
    return nullptr;
}

void ButtonRow::showElements(const QList<ButtonRowElement> &elements) {
    // An unchanged list leaves the buttons alone, since hiding a focused one would take its focus
    // away. The count lets the first call through even with an empty list.
    if (elements == m_shown && m_layout->count() > 0)
        return;
    m_shown = elements;
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item; // only the layout items; the buttons stay
    for (StepButton *button : {m_back, m_next, m_finish})
        button->hide();

    // Takes up the free width ahead of the elements, pushing them to the row's end.
    m_layout->addStretch();
    for (const ButtonRowElement &element : elements) {
        if (StepButton *button = buttonFor(element.kind)) {
            button->setEnabled(element.enabled);
            button->show();
            m_layout->addWidget(button);
        } else {
            m_layout->addSpacing(buttonGapWidth);
        }
    }
}

} // namespace pemora
