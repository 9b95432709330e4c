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

struct StepDefinition {
    Step step;
    // The title in the step row.
    QString title;
};

// Every step in order, with its title: the step row, the order of the pages and the page
// numbers all come from here.
const std::array<StepDefinition, stepIndex(lastStep) + 1> &stepTable();

// The number a page shows in its header ring: its place in the table, counted from one.
QString pageNumber(Step step);

} // namespace pemora
