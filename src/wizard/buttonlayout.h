#pragma once

#include "steps.h"
#include "wizardstate.h"

#include <QList>

namespace pemora {

// One element of the button row under a page, from left to right.
struct ButtonRowElement {
    enum class Kind { Gap, Next, Back, Finish };

    Kind kind;
    bool enabled = true;

    friend bool operator==(const ButtonRowElement &, const ButtonRowElement &) = default;
};

// The width of the empty box between buttons.
inline constexpr int buttonGapWidth = 10;

// The button row of a step, as its row in the step table has it, with the buttons enabled as the
// state says.
QList<ButtonRowElement> buttonRowFor(Step step, bool nextEnabled, bool backEnabled);

// The button row under the state's page. While the wizard looks for the device's port after a
// press, none of its buttons can be pressed: the press is still going on.
QList<ButtonRowElement> buttonRowFor(const WizardState &state);

// Whether the row under the state's page offers an enabled button of that kind: a press of a
// button that is missing or disabled does nothing.
bool offersEnabledButton(ButtonRowElement::Kind kind, const WizardState &state);

} // namespace pemora
