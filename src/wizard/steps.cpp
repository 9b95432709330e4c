#include "steps.h"

namespace pemora {

const std::array<StepDefinition, stepIndex(lastStep) + 1> &stepTable() {
    static const std::array<StepDefinition, stepIndex(lastStep) + 1> table{{
        {Step::Introduction, QStringLiteral("はじめに")},
        {Step::Preparation, QStringLiteral("準備")},
        {Step::Connection, QStringLiteral("接続")},
        {Step::Detection, QStringLiteral("検出")},
        {Step::Writing, QStringLiteral("書き込み")},
        {Step::End, QStringLiteral("終了")},
    }};
    return table;
}

QString pageNumber(Step step) {
    return QString::number(stepIndex(step) + 1);
}

} // namespace pemora
