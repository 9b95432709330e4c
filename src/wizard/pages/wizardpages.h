#pragma once

#include "widgets/pageframe.h"
#include "wizard/steps.h"

#include <QList>

namespace pemora {

class WizardFlow;

// A page of the wizard. Pages hold no state of their own: every refresh sets their widgets from
// the wizard's state and the writer's log, which they only read. What the user does on a page
// leaves it as a signal.
class WizardPage : public PageFrame {
    Q_OBJECT

public:
    WizardPage(Content content, QWidget *parent);

    virtual void refresh(const WizardFlow &wizard) = 0;

Q_SIGNALS:
    // The details switch of the writing page was turned on or off.
    void detailsToggled(bool on);
    // The writing page's button asked for the folder of the write's report.
    void reportFolderRequested();
};

// The page of a step.
WizardPage *buildStepPage(Step step, QWidget *parent);

} // namespace pemora
