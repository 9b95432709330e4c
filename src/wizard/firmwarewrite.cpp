#include "firmwarewrite.h"

#include "common/console.h"
#include "common/error.h"
#include "common/sharedvariables.h"
#include "cryptor/decryptfile.h"
#include "device/avrdudeoutput.h"
#include "device/shellprocess.h"
#include "device/sleepinhibitor.h"
#include "mystatefulwidgetstate.h"

#include <QScopeGuard>
#include <exception>
#include <optional>

namespace pemora {

namespace {

const QString errorTitle = QStringLiteral("エラーが発生しました");
const QString startOverMessage = QStringLiteral("戻るボタンを押下しはじめからやり直してください。");

// The clear file decrypted from an asset: its name with ".enc" replaced.
QString clearName(const QString &assetName, const QString &extension) {
    QString name = assetName;
    name.replace(QStringLiteral(".enc"), extension);
    return name;
}

void showStartOver(MyStatefulWidgetState &state) {
    state.writeHeaderText = errorTitle;
    state.writeMessage = startOverMessage;
    state.backEnabled = true;
}

// A write that ends before avrdude could decide the outcome: the reason goes into the log, on
// a line of its own, and the user is sent back to start over.
void showEarlyEnd(MyStatefulWidgetState &state, const QString &reason) {
    state.setState([&] {
        if (!avrdudeLog.text().isEmpty() && !avrdudeLog.text().endsWith(u'\n'))
            avrdudeLog.append(QStringLiteral("\n"));
        avrdudeLog.append(reason);
        showStartOver(state);
    });
}

QCoro::Task<> writeFirmware(MyStatefulWidgetState &state, std::optional<QString> port) {
    const QString firmwareFile = clearName(firmwareAssetName, QStringLiteral(".hex"));
    co_await decryptFile(QStringLiteral("avrdude/") + avrdudeConfAssetName,
                         QStringLiteral("avrdude/avrdude.conf"));
    co_await decryptFile(QStringLiteral("avrdude/") + firmwareAssetName,
                         QStringLiteral("avrdude/") + firmwareFile);
    debugLine(QStringLiteral("Uploading firmware."));

    if (!port) {
        state.setState([&] {
            avrdudeLog.assign(QStringLiteral("未実行: ポート指定がNullのため"));
            showStartOver(state);
        });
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
        state.setState([&] { showStartOver(state); });
    }

    const QStringList command{QStringLiteral("./avrdude"),
                              QStringLiteral("-Cavrdude.conf"),
                              QStringLiteral("-v"),
                              QStringLiteral("-V"),
                              QStringLiteral("-patmega3208"),
                              QStringLiteral("-carduino"),
                              QStringLiteral("-P") + *port,
                              QStringLiteral("-b115200"),
                              QStringLiteral("-D"),
                              QStringLiteral("-Uflash:w:") + firmwareFile + QStringLiteral(":i")};
    AvrdudeOutput output(state);
    // Held until the outcome is shown, however the write ends.
    const QDBusUnixFileDescriptor awake = co_await state.sleepInhibitor().hold();
    // Registered right before avrdude starts, with no turn of the event loop in between, so
    // that a stop can never come before the process it is meant to end.
    state.setWriteStopper([&shell] { shell.stop(); });
    const auto unregister = qScopeGuard([&state] { state.setWriteStopper({}); });
    const int exitCode = co_await shell.streamErrorOutput(
        command, [&output](const QByteArray &chunk) { output.feed(chunk); });
    output.finish(exitCode);
}

} // namespace

QCoro::Task<> uploadFirmware(MyStatefulWidgetState &state, std::optional<QString> port) {
    // Staging writes the very files decrypted and run here.
    co_await state.waitForStaging();
    std::optional<QString> failure;
    try {
        co_await writeFirmware(state, std::move(port));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure)
        showEarlyEnd(state, *failure);
}

} // namespace pemora
