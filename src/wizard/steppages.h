#pragma once

#include "steppage.h"

#include <QList>

namespace pemora {

class MyStatefulWidgetState;

// A page of the wizard. Pages hold no state of their own: every refresh sets their widgets from
// the wizard state and the shared variables.
class WizardPage : public StepPage {
    Q_OBJECT

public:
    using StepPage::StepPage;

    virtual void refresh(MyStatefulWidgetState &state) = 0;
};

// The six pages, in step order.
QList<WizardPage *> buildStepPages(MyStatefulWidgetState &state, QWidget *parent);

// The titles of the step row, in step order.
QStringList stepTitles();

} // namespace pemora
