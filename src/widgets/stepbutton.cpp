/*
 * Builds a push button whose colours come from the theme. The constructor picks a style sheet for
 * the look it is given, and the sheet's own rules then cover focus and hover without further code.
 * Key presses arrive in keyPressEvent, which turns Return and Enter into a click and leaves the
 * other keys to QPushButton.
 */
#include "stepbutton.h"

#include "theme.h"

#include <QKeyEvent>

namespace pemora {

namespace {

// Disabled buttons take the usual grey look instead of the product colour.
QString filledStyle() {
    using namespace theme;
    // The border is there at rest too, in the fill's colour, so focus only recolours it and the
    // button keeps its size.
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
    // Focus and hover both set the background. The rules weigh the same, so the later one wins: a
    // focused button under the mouse shows the lighter wash.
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
        // The click follows a moment later, after the button has been shown pressed, so clicked()
        // has not been emitted when this returns. The event is kept from QPushButton, which would
        // click a default button for the same key.
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace pemora
