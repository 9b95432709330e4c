#pragma once

#include <QSet>
#include <QtGlobal>

namespace pemora::test {

// The processes this one has started and not yet reaped, zombies included.
QSet<qint64> childProcesses();

// Whether the process is still there; a zombie still is, so gone means ended and reaped.
bool processExists(qint64 pid);

} // namespace pemora::test
