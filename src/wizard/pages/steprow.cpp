#include "steprow.h"

#include "widgets/stepmarker.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace pemora {

namespace {

// The thin line that joins one step to the next.
QWidget *connector(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setMinimumWidth(8);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::css(theme::border)));
    return line;
}

} // namespace

StepRow::StepRow(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stepRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(8);
    for (const StepDefinition &definition : stepTable()) {
        const qint64 index = stepIndex(definition.step);
        if (index > 0)
            row->addWidget(connector(this));
        auto *marker = new StepMarker(pageNumber(definition.step), this);
        marker->setObjectName(QStringLiteral("stepMarker%1").arg(index));
        auto *title = new QLabel(definition.title, this);
        title->setObjectName(QStringLiteral("stepTitle%1").arg(index));
        row->addWidget(marker);
        row->addWidget(title);
        m_markers.append(marker);
    }
    setCurrentStep(firstStep);
}

void StepRow::setCurrentStep(Step step) {
    for (qsizetype index = 0; index < m_markers.size(); ++index)
        m_markers.at(index)->setActive(stepIndex(step) >= index);
}

} // namespace pemora
