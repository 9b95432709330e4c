/*
 * Overwrites the staged avrdude with a generated shell script that prints a recorded run to
 * standard error, and writes the original bytes back on destruction. The constructor waits for
 * staging to finish, keeps the file's contents in memory and only then replaces it. The run asked
 * for picks the recording and the exit status the script is built from.
 */
#include "avrdudereplay.h"

#include "payload/workdirectory.h"
#include "scriptfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

struct Recording {
    const char *file;
    int exitStatus;
};

Recording recordingOf(AvrdudeReplay::Run run) {
    switch (run) {
    case AvrdudeReplay::Run::SilentDevice:
        return {"avrdude-7.1-silent-device.txt", 1};
    }
    return {};
}

// The stand-in's script: the recording line by line, with the paths of this run.
QByteArray replayScript(const Recording &recording) {
    const QByteArray path = AVRDUDE_RECORDINGS_DIR "/" + QByteArray(recording.file);
    // The port is whatever follows -P in the same word: -P/dev/ttyUSB0 gives /dev/ttyUSB0.
    return "for word; do case \"$word\" in -P*) port=${word#-P} ;; esac; done\n"
           "while IFS= read -r line; do\n"
           "    case \"$line\" in *'programmer is not responding') sleep 0.1 ;; esac\n"
           "    printf '%s\\n' \"$line\" | sed -e \"s|@PORT@|$port|g\" \\\n"
           "        -e \"s|@CONFIG@|$PWD/avrdude.conf|g\" -e \"s|@HOME@|$HOME|g\" >&2\n"
           "done < '" +
           path + "'\nexit " + QByteArray::number(recording.exitStatus) + "\n";
}

} // namespace

AvrdudeReplay::AvrdudeReplay(Run run)
    : m_stagedPath(pemora::workDirectory() + QStringLiteral("avrdude/avrdude")) {
    // The size of the embedded asset tells when the staged copy is complete, as a half-written one
    // is shorter.
    const qint64 size = QFileInfo(QStringLiteral(":/assets/avrdude/linux/avrdude")).size();
    if (!QTest::qWaitFor([this, size] { return QFileInfo(m_stagedPath).size() == size; }, 10000))
        return;
    QFile staged(m_stagedPath);
    if (!staged.open(QIODevice::ReadOnly))
        return;
    m_staged = staged.readAll();
    // Not executable yet, as staging leaves it: the write makes it so.
    m_valid = pemora::test::writeScript(m_stagedPath, replayScript(recordingOf(run)), false);
}

AvrdudeReplay::~AvrdudeReplay() {
    // Empty when the constructor gave up before reading the file, so it was never replaced.
    if (m_staged.isEmpty())
        return;
    QFile staged(m_stagedPath);
    if (!staged.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        staged.write(m_staged) != m_staged.size())
        qWarning("The staged avrdude could not be put back in %s", qPrintable(m_stagedPath));
}
