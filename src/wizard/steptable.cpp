// The step table: one row per step, in the order the user goes through them.

#include "portdetection.h"
#include "stepactions.h"
#include "steps.h"

namespace pemora {

const std::array<StepDefinition, stepCount> &stepTable() {
    static const std::array<StepDefinition, stepCount> table{{
        {Step::Introduction, QStringLiteral("はじめに"), StepButtons::Next,
         startStagingAndCheckVersion},
        {Step::Preparation, QStringLiteral("準備"), StepButtons::BackAndNext, takePortsBefore},
        {Step::Connection, QStringLiteral("接続"), StepButtons::BackAndNext, detectDevicePort},
        {Step::Detection, QStringLiteral("検出"), StepButtons::BackAndNext, startWrite},
        // The next button is enabled only by a successful write, and then just advances.
        {Step::Writing, QStringLiteral("書き込み"), StepButtons::BackWhenAllowedAndNext},
        {Step::End, QStringLiteral("終了"), StepButtons::Finish},
    }};
    return table;
}

} // namespace pemora
