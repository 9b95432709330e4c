/*
 * Applies changes to the state at once and announces them later, through the event loop.
 */
#include "wizardstore.h"

namespace pemora {

void WizardStore::update(const std::function<void(WizardState &state)> &changes) {
    changes(m_state);
    requestRefresh();
}

void WizardStore::requestRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so an update() made by a slot of changed() queues another signal.
            m_refreshPending = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

} // namespace pemora
