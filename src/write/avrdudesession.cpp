/*
 * Turns avrdude's error output, chunk by chunk, into progress signals until the exit status
 * arrives.
 */
#include "avrdudesession.h"

namespace pemora {

AvrdudeSession::AvrdudeSession(const QString &avrdudeFolder, QObject *parent)
    : QObject(parent), m_shell(avrdudeFolder) {}

QCoro::Task<int> AvrdudeSession::run(QStringList words) {
    // The lambda captures this, so the session must outlive the awaited run.
    co_return co_await m_shell.streamErrorOutput(
        words, [this](const QByteArray &chunk) { Q_EMIT progressed(readAvrdudeChunk(chunk)); });
}

} // namespace pemora
