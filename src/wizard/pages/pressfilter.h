#pragma once

#include "wizard/steps.h"

#include <QElapsedTimer>

namespace pemora {

// Lets a press of a button under the page through only when it was meant for the page it lands
// on. The second click of a double click whose first click changed the page would otherwise act
// on the new page before the user has read it, and a press queued while the wizard was already
// moving on would act on a page the user never saw.
class PressFilter {
public:
    // Whether a press now, aimed at the page of step aimedAt while the wizard stands on step
    // current, is to act.
    bool accepts(Step aimedAt, Step current) const;

    // A press that was let through has moved the wizard to another page.
    void pageChangedByPress() { m_sincePageChange.start(); }

    // Whether a press now would still count as the second click of the one that changed the page.
    bool settling() const;

private:
    QElapsedTimer m_sincePageChange;
};

} // namespace pemora
