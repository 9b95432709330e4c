#include "firmwarewrite.h"

#include "common/console.h"
#include "common/error.h"
#include "common/sharedvariables.h"
#include "device/avrdudecommand.h"
#include "device/avrdudeoutput.h"
#include "device/portgroup.h"
#include "device/shellprocess.h"
#include "device/sleepinhibitor.h"
#include "payload/assetnames.h"
#include "payload/decryptfile.h"
#include "payload/workdirectory.h"
#include "wizardstate.h"
#include "writingpresenter.h"

#include <QPointer>
#include <QScopeGuard>
#include <exception>

namespace pemora {

namespace {

// The clear file decrypted from an asset: its name with ".enc" replaced.
QString clearName(const QString &assetName, const QString &extension) {
    QString name = assetName;
    name.replace(QStringLiteral(".enc"), extension);
    return name;
}

// Thrown when the state went away during the write: nothing is left to show the end on.
struct StateGone {};

// The state the write shows itself on. Every use looks the state up afresh, so no wait of the
// write can leave a dangling reference behind.
class WriteTarget {
public:
    explicit WriteTarget(WizardState &state) : m_state(&state) {}

    bool alive() const { return !m_state.isNull(); }

    WizardState &state() const {
        if (!alive())
            throw StateGone{};
        return *m_state;
    }
    WritingPresenter &presenter() {
        state();
        return m_presenter;
    }

private:
    QPointer<WizardState> m_state;
    WritingPresenter m_presenter{*m_state};
};

QCoro::Task<> writeFirmware(WriteTarget &target, std::optional<QString> port) {
    const QString firmwareFile = clearName(firmwareAssetName, QStringLiteral(".hex"));
    co_await decryptFile(QStringLiteral("avrdude/") + avrdudeConfAssetName,
                         QStringLiteral("avrdude/avrdude.conf"));
    co_await decryptFile(QStringLiteral("avrdude/") + firmwareAssetName,
                         QStringLiteral("avrdude/") + firmwareFile);
    debugLine(QStringLiteral("Uploading firmware."));

    if (!port) {
        target.presenter().showNoPort();
        co_return;
    }

    ShellProcess shell(workDirectory() + QStringLiteral("avrdude/"));
    const QStringList makeRunnable{QStringLiteral("chmod"), QStringLiteral("+x"),
                                   QStringLiteral("./avrdude")};
    try {
        co_await shell.run(makeRunnable);
    } catch (const Error &) {
        // Starting avrdude in the same folder will most likely fail too and say why; should it
        // run after all, its outcome replaces these texts.
        target.presenter().showNotRunnable();
    }

    // Held until the outcome is shown, however the write ends.
    const std::shared_ptr<SleepInhibitor> inhibitor = target.state().sleepInhibitor();
    const QDBusUnixFileDescriptor awake = co_await inhibitor->hold();
    // Registered right before avrdude starts, with no turn of the event loop in between, so
    // that a stop can never come before the process it is meant to end.
    target.state().setWriteStopper([&shell] { return shell.stop(); });
    const auto unregister = qScopeGuard([&target] {
        if (target.alive())
            target.state().setWriteStopper({});
    });
    const int exitCode = co_await shell.streamErrorOutput(
        avrdudeCommand(*port, firmwareFile), [&target](const QByteArray &chunk) {
            target.presenter().showProgress(readAvrdudeChunk(chunk));
        });
    target.presenter().showOutcome(exitCode, classifyAvrdudeRun(exitCode, avrdudeLog.text()),
                                   portGroup(*port));
}

} // namespace

QCoro::Task<> uploadFirmware(WizardState &state, std::optional<QString> port) {
    WriteTarget target(state);
    std::optional<QString> failure;
    try {
        // Staging writes the very files decrypted and run here.
        co_await state.waitForStaging();
        co_await writeFirmware(target, std::move(port));
    } catch (const StateGone &) {
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure && target.alive())
        target.presenter().showEarlyEnd(*failure);
}

} // namespace pemora
