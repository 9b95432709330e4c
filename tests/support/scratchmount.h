#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace pemora::test {

// A file system of its own for one test: a tmpfs mounted over a fresh temporary folder with the
// given mount flags (MS_NOEXEC, say) and options ("size=64k", say), unmounted and removed when it
// goes. Mounting needs the right to (root, as in CI); where it is refused, mounted() is false and
// refusal() says why, for the test to skip with.
class ScratchMount {
public:
    explicit ScratchMount(unsigned long flags, const QByteArray &options = QByteArray());
    ~ScratchMount();

    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString refusal() const { return m_refusal; }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_refusal;
};

} // namespace pemora::test
