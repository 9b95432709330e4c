#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

namespace pemora {

// The wizard's steps, in the order the user goes through them.
enum class Step {
    Introduction,
    Preparation,
    Connection,
    Detection,
    Writing,
    End,
};

inline constexpr Step firstStep = Step::Introduction;
inline constexpr Step lastStep = Step::End;

// The step's place in the order, from 0: what console lines print.
constexpr qint64 stepIndex(Step step) {
    return static_cast<qint64>(step);
}

// The step after this one; the last step has none and gives itself.
constexpr Step stepAfter(Step step) {
    return step == lastStep ? step : static_cast<Step>(stepIndex(step) + 1);
}

// The buttons under a step's page.
enum class StepButtons {
    // "次へ" alone.
    Next,
    // "戻る", always enabled, and "次へ".
    BackAndNext,
    // "戻る", enabled only when the state allows it (not while avrdude writes), and "次へ".
    BackWhenAllowedAndNext,
    // "終了" alone.
    Finish,
};

// Everything about one step but its page and its next button's work (the flow's): the title in
// the step row and the buttons under the page.
struct StepDefinition {
    Step step;
    QString title;
    StepButtons buttons;
};

inline constexpr std::size_t stepCount = std::size_t(stepIndex(lastStep) + 1);

// Every step in order: the step row, the order of the pages, the page numbers and the buttons all
// come from here.
const std::array<StepDefinition, stepCount> &stepTable();

const StepDefinition &stepDefinition(Step step);

// The number a page shows in its header ring: its place in the table, counted from one.
QString pageNumber(Step step);

} // namespace pemora
