/*
 * Lets a press act only when two steps match and the platform's double-click interval has passed
 * since the last page change.
 */
#include "pressfilter.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace pemora {

bool PressFilter::accepts(Step aimedAt, Step current) const {
    return aimedAt == current && !settling();
}

bool PressFilter::settling() const {
    // The timer is invalid until its first start, so before that nothing settles.
    return m_sincePageChange.isValid() &&
           m_sincePageChange.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

} // namespace pemora
