#pragma once

#include "steps.h"

#include <QList>
#include <QWidget>

namespace pemora {

// A numbered circle beside a step's title, filled in the product colour when active.
class StepMarker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool active READ active)

public:
    StepMarker(const QString &number, QWidget *parent);

    bool active() const { return m_active; }
    void setActive(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_number;
    bool m_active = false;
};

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
