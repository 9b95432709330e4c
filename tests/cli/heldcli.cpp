// The terminal program with a hold on its write, for tests that act while the write is at a stage:
// PEMORA_HOLD_AT names the stage (FirmwareWriter::Stage), PEMORA_HOLD_DIR a folder where the write,
// once there, leaves the file "held" and waits, with the event loop running, until the test
// creates the file "release". PEMORA_SIGINT_AFTER_VERDICT=1 sends the program SIGINT right after
// it has printed its verdict, as a Ctrl-C typed just then.

#include "cli/program.h"
#include "cli/updaterun.h"
#include "stagehold.h"
#include "write/firmwarewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMetaEnum>
#include <csignal>

using namespace pemora;

namespace {

// The hold, released by the file "release" or, at the latest, as the event loop ends: the write
// then goes on within the call and ends, so that no step of it is left waiting when the program
// exits.
class FileGate : public QObject {
public:
    FileGate(FirmwareWriter::Stage at, const QString &folder)
        : m_at(at), m_hold(at), m_folder(folder) {
        m_watcher.addPath(folder);
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            if (m_folder.exists(QStringLiteral("release")))
                m_hold.release();
        });
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { m_hold.release(); });
    }

    QCoro::Task<> hold(FirmwareWriter::Stage stage) {
        if (stage == m_at)
            leaveTheHeldFile();
        co_await m_hold.hold(stage);
    }

private:
    void leaveTheHeldFile() {
        QFile held(m_folder.filePath(QStringLiteral("held")));
        if (!held.open(QIODevice::WriteOnly))
            qFatal("cannot leave the held file in %s", qPrintable(m_folder.path()));
    }

    FirmwareWriter::Stage m_at;
    StageHold m_hold;
    QDir m_folder;
    QFileSystemWatcher m_watcher;
};

} // namespace

int main(int argc, char *argv[]) {
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    std::unique_ptr<FileGate> gate;
    return cli::runProgram(app, [&gate](cli::UpdateRun &run) {
        bool known = false;
        const int stage = QMetaEnum::fromType<FirmwareWriter::Stage>().keyToValue(
            qgetenv("PEMORA_HOLD_AT").constData(), &known);
        if (known) {
            gate = std::make_unique<FileGate>(FirmwareWriter::Stage(stage),
                                              qEnvironmentVariable("PEMORA_HOLD_DIR"));
            run.writer().setHold(
                [gate = gate.get()](FirmwareWriter::Stage at) { return gate->hold(at); });
        }
        if (qEnvironmentVariable("PEMORA_SIGINT_AFTER_VERDICT") == QStringLiteral("1")) {
            // After the program's own handler of the ending, which prints the verdict.
            QObject::connect(&run.writer(), &FirmwareWriter::finished, &run,
                             [] { std::raise(SIGINT); });
        }
    });
}
