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

bool offersEnabledButton(ButtonRowElement::Kind kind, Step step, bool nextEnabled,
                         bool backEnabled) {
    const QList<ButtonRowElement> row = buttonRowFor(step, nextEnabled, backEnabled);
    return std::any_of(row.begin(), row.end(), [kind](const ButtonRowElement &element) {
        return element.kind == kind && element.enabled;
    });
}

} // namespace pemora
