#pragma once

#include "wizardstate.h"

#include <QObject>
#include <functional>

namespace pemora {

// Holds the wizard's state for everything that changes it or draws from it: the flow, the
// presenter of the writing page and the pages. Changes go through update() alone, and any number
// of them before the event loop turns again give a single changed().
class WizardStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const WizardState &state() const { return m_state; }

    // Applies a group of changes in order, then asks for a refresh. An error thrown by a change
    // keeps the changes made before it, skips the refresh and reaches the caller.
    void update(const std::function<void(WizardState &state)> &changes);

    // Asks for a changed() without a change of the state, as when the write's log grew.
    void requestRefresh();

Q_SIGNALS:
    // The state has changed since the last changed(): time to redraw.
    void changed();

private:
    WizardState m_state;
    bool m_refreshPending = false;
};

} // namespace pemora
