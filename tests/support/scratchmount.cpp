#include "scratchmount.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace pemora::test {

ScratchMount::ScratchMount(unsigned long flags, const QByteArray &options) {
    if (!m_folder.isValid()) {
        m_refusal = QStringLiteral("no temporary folder to mount on: ") + m_folder.errorString();
        return;
    }
    // Private to the user, as a temporary directory of one's own would be.
    const QByteArray allOptions = options.isEmpty() ? "mode=0700" : options + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", flags,
                allOptions.constData()) != 0) {
        m_refusal = QStringLiteral("mounting a tmpfs was refused (%1); the test needs root")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

ScratchMount::~ScratchMount() {
    // Lazily, so that a file a failed test left open cannot keep the mount.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

} // namespace pemora::test
