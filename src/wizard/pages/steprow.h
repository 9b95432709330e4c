#pragma once

#include "wizard/steps.h"

#include <QList>
#include <QWidget>

namespace pemora {

class StepMarker;

// The row of the six step titles, each beside its marker. A marker is active for the current
// step and every step before it. The titles are inert: clicking one does nothing.
class StepRow : public QWidget {
    Q_OBJECT

public:
    // The titles come from the step table.
    explicit StepRow(QWidget *parent = nullptr);

    void setCurrentStep(Step step);

private:
    QList<StepMarker *> m_markers;
};

} // namespace pemora
