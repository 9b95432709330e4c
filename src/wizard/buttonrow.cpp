/*
 * Holds the themed buttons and the row that shows them. ButtonRow creates its buttons once;
 * showElements then rebuilds the layout around them, hiding them all before it adds back the ones
 * the list names. buttonFor links an element's kind to its button, with null standing for a gap.
 * StepButton takes its colours from a style sheet chosen by its look, and accepts Return and Enter
 * as presses.
 */
#include "buttonrow.h"

#include "common/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>

namespace pemora {

namespace {

// Disabled buttons take the usual grey look instead of the product colour.
QString filledStyle() {
    using namespace theme;
    // One arg() call with several strings fills the markers in a single pass, so %1 can serve as
    // both fill and border and %5 as both when disabled.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %1;"
                          " border-radius: 4px; padding: 8px 22px; }"
                          "QPushButton:focus { border-color: %3; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:disabled { background: %5; color: %6; border-color: %5; }")
        .arg(css(primary), css(onPrimary), css(primaryFocus), css(primaryHover), css(track),
             css(disabledText));
}

QString outlinedStyle() {
    using namespace theme;
    // Hover comes after focus and sets the same property, so it wins when both hold.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %2;"
                          " border-radius: 4px; padding: 8px 22px; }"
                          "QPushButton:focus { background: %3; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:disabled { background: %1; color: %5; border-color: %6; }")
        .arg(css(surface), css(primary), css(primaryWash), css(primaryWashLight), css(disabledText),
             css(track));
}

QString textStyle() {
    using namespace theme;
    // The transparent border takes up the same 2 pixels as the visible one of the other looks.
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: 2px solid transparent;"
               " border-radius: 4px; padding: 8px 16px; }"
               "QPushButton:focus, QPushButton:hover { background: %2; }")
        .arg(css(primary), css(primaryWash));
}

QString styleOf(StepButton::Look look) {
    switch (look) {
    case StepButton::Look::Filled:
        return filledStyle();
    case StepButton::Look::Outlined:
        return outlinedStyle();
    case StepButton::Look::Text:
        // Text leaves the switch for the return below, which also gives any value outside the enum
        // a style.
        break;
    }
    return textStyle();
}

} // namespace

StepButton::StepButton(const QString &text, Look look, QWidget *parent)
    : QPushButton(text, parent) {
    setStyleSheet(styleOf(look));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont buttonFont = font();
    buttonFont.setPixelSize(15);
    buttonFont.setWeight(QFont::Medium);
    setFont(buttonFont);
}

void StepButton::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Returns at once and clicks a moment later, so slots on clicked() run after this handler
        // has ended.
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}

ButtonRow::ButtonRow(QWidget *parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)),
      m_back(new StepButton(QStringLiteral("戻る"), StepButton::Look::Outlined, this)),
      m_next(new StepButton(QStringLiteral("次へ"), StepButton::Look::Filled, this)),
      m_finish(new StepButton(QStringLiteral("終了"), StepButton::Look::Filled, this)) {
    m_back->setObjectName(QStringLiteral("backButton"));
    m_next->setObjectName(QStringLiteral("nextButton"));
    m_finish->setObjectName(QStringLiteral("finishButton"));
    m_layout->setContentsMargins(24, 8, 24, 16);
    m_layout->setSpacing(0);
    // Sets the keyboard order to Back, Next, Finish, whatever order the elements are laid out in;
    // Tab passes over hidden and disabled buttons.
    setTabOrder(m_back, m_next);
    setTabOrder(m_next, m_finish);
}

StepButton *ButtonRow::buttonFor(StepperElement::Kind kind) const {
    switch (kind) {
    case StepperElement::Kind::Next:
        return m_next;
    case StepperElement::Kind::Back:
        return m_back;
    case StepperElement::Kind::Finish:
        return m_finish;
    case StepperElement::Kind::Gap:
        break;
    }
    return nullptr;
}

void ButtonRow::showElements(const QList<StepperElement> &elements) {
    // The count matters on the first call: an empty list equals the still empty m_shown, yet the
    // layout has no stretch so far. After that the layout is never empty, and an equal list
    // changes nothing.
    if (elements == m_shown && m_layout->count() > 0)
        return;
    m_shown = elements;
    // takeAt(0) moves the remaining items up and hands over ownership of the one taken; it returns
    // null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item; // only the layout items; the buttons stay
    // A button taken out of the layout is still a child of the row and would stay visible at its
    // old place if the new elements don't name it.
    for (StepButton *button : {m_back, m_next, m_finish})
        button->hide();

    // The stretch takes the spare width and pushes the elements to the right. Back, Gap, Next give
    // stretch, button, 10 pixels or whatever stepperGapWidth holds, button.
    m_layout->addStretch();
    for (const StepperElement &element : elements) {
        if (StepButton *button = buttonFor(element.kind)) {
            button->setEnabled(element.enabled);
            button->show();
            m_layout->addWidget(button);
        } else {
            m_layout->addSpacing(stepperGapWidth);
        }
    }
}

} // namespace pemora
