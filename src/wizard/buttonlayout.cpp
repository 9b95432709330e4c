/*
 * Works out which buttons stand under a page and which of them can be pressed. The step's
 * definition gives the elements and their order, the state's flags enable them, and a running
 * device search overrides those flags. offersEnabledButton asks for the same row, so its answer
 * always agrees with it.
 */
#include "buttonlayout.h"

#include <algorithm>

namespace pemora {

QList<ButtonRowElement> buttonRowFor(Step step, bool nextEnabled, bool backEnabled) {
    using Kind = ButtonRowElement::Kind;
    const ButtonRowElement gap{Kind::Gap};
    const ButtonRowElement next{Kind::Next, nextEnabled};
    switch (stepDefinition(step).buttons) {
    case StepButtons::Next:
        return {gap, next};
    case StepButtons::BackAndNext:
        return {{Kind::Back, true}, gap, next};
    case StepButtons::BackWhenAllowedAndNext:
        return {{Kind::Back, backEnabled}, gap, next};
    case StepButtons::Finish:
        break;
    }
    return {{Kind::Finish}};
}

QList<ButtonRowElement> buttonRowFor(const WizardState &state) {
    QList<ButtonRowElement> row =
        buttonRowFor(state.currentStep, state.nextEnabled, state.backEnabled);
    if (state.deviceSearch == DeviceSearch::Looking) {
        // Gaps stay enabled, as they are built, and buttons do not: Back, Gap, Next become off,
        // on, off.
        for (ButtonRowElement &element : row)
            element.enabled = element.kind == ButtonRowElement::Kind::Gap;
    }
    return row;
}

bool offersEnabledButton(ButtonRowElement::Kind kind, const WizardState &state) {
    const QList<ButtonRowElement> row = buttonRowFor(state);
    return std::any_of(row.begin(), row.end(), [kind](const ButtonRowElement &element) {
        return element.kind == kind && element.enabled;
    });
}

} // namespace pemora
