#pragma once

#include "wizard/steps.h"

#include <QList>
#include <QWidget>

class QSpacerItem;

namespace pemora {

// The row of the six step titles, each beside its marker, joined by thin lines. A marker is
// active for the current step and every step before it. The titles are inert: clicking one does
// nothing.
//
// A screen reader finds the row as one list, each step an item that says how far the user has
// come; the lines are drawn by the row and are nothing to it.
class StepRow : public QWidget {
    Q_OBJECT

public:
    // The titles come from the step table.
    explicit StepRow(QWidget *parent = nullptr);

    void setCurrentStep(Step step);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A step's marker and title. Private to the row and defined with it.
    class Item;

    QList<Item *> m_items;
    // Where the lines between the steps are drawn.
    QList<QSpacerItem *> m_connectors;
};

} // namespace pemora
