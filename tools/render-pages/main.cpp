// Renders every page of the wizard, and both variants of the detection and writing pages, to
// PNG files, so that anyone can look at the pages without a device.
#include "app/appframe.h"
#include "app/startup.h"
#include "common/sharedvariables.h"
#include "wizard/pages/updatewizard.h"
#include "wizard/wizardstate.h"
#include "wizard/writingpresenter.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTest>
#include <cstdio>
#include <functional>

using namespace pemora;

namespace {

struct Shot {
    QString name;
    std::function<void(WizardState &)> prepare;
};

const QString sampleLog =
    QStringLiteral("avrdude: Version 7.1\n"
                   "         Using Port                    : /dev/ttyACM0\n"
                   "         Using Programmer              : arduino\n"
                   "avrdude: AVR device initialized and ready to accept instructions\n"
                   "avrdude: Device signature = 0x1e9530 (probably m3208)\n"
                   "avrdude: writing flash (4608 bytes):\n\n"
                   "Writing | ##############################");

QList<Shot> shots() {
    return {
        {"1-introduction", [](auto &state) { state.currentStep = Step::Introduction; }},
        {"2-preparation",
         [](auto &state) { state.currentStep = Step::Preparation, state.progressRatio = 0.2; }},
        {"3-connection",
         [](auto &state) { state.currentStep = Step::Connection, state.progressRatio = 0.3; }},
        {"4-detection-success",
         [](auto &state) {
             state.currentStep = Step::Detection, state.progressRatio = 0.4;
             state.portsBefore = {"/dev/ttyS0"};
             state.portsAfter = {"/dev/ttyS0", "/dev/ttyACM0"};
         }},
        {"4-detection-failure",
         [](auto &state) {
             state.currentStep = Step::Detection, state.progressRatio = 0.4,
             state.nextEnabled = false;
             state.portsBefore = state.portsAfter = {"/dev/ttyS0"};
         }},
        {"5-writing-in-progress",
         [](auto &state) {
             state.currentStep = Step::Writing, state.progressRatio = 0.8, state.showDetails = true;
             state.nextEnabled = state.backEnabled = false;
             state.writeHeaderText = QStringLiteral("書き込み中");
             state.writeMessage = QStringLiteral("ファームウェアを書き込んでいます...");
             avrdudeLog.assign(sampleLog);
         }},
        {"5-writing-success",
         [](auto &state) {
             state.currentStep = Step::Writing, state.progressRatio = 1.0,
             state.showDetails = false;
             state.nextEnabled = true, state.backEnabled = false;
             state.writeHeaderText = QStringLiteral("書き込み完了");
             state.writeMessage = QStringLiteral("ファームウェアの書き込みが正しく終了しました。");
             avrdudeReturnCode = QStringLiteral("0");
         }},
        {"5-writing-failure",
         [](auto &state) {
             state.currentStep = Step::Writing, state.progressRatio = 0.5, state.showDetails = true;
             state.nextEnabled = false, state.backEnabled = true;
             avrdudeLog.assign(sampleLog + QStringLiteral("\navrdude: stk500_recv(): programmer "
                                                          "is not responding\n\nReturn Code:1"));
             avrdudeReturnCode = QStringLiteral("1");
         }},
        {"5-writing-failure-hint",
         [](auto &state) {
             state.currentStep = Step::Writing, state.progressRatio = 0.1, state.showDetails = true;
             state.nextEnabled = false, state.backEnabled = true;
             state.writeHint = WritingPresenter::hintFor(FailureCause::PortPermissionDenied, {});
             avrdudeLog.assign(QStringLiteral("avrdude OS error: cannot open port /dev/ttyACM0: "
                                              "Permission denied\n\nReturn Code:1"));
             avrdudeReturnCode = QStringLiteral("1");
         }},
        {"3-connection-port-notice",
         [](auto &state) {
             state.currentStep = Step::Connection, state.progressRatio = 0.4;
             state.nextEnabled = true;
             state.writeHint.clear();
             avrdudeLog.clear(), avrdudeReturnCode.clear();
             state.portNotice =
                 QStringLiteral("シリアルポートを確認できませんでした。libserialport "
                                "が見つかりません（libserialport0 パッケージを"
                                "インストールしてください）。");
         }},
        {"6-end", [](auto &state) { state.currentStep = Step::End, state.progressRatio = 1.0; }},
    };
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    pemora::applyApplicationLook();

    const QDir output(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("renders"));
    QDir().mkpath(output.path());

    QMainWindow window;
    startUp(window);
    auto *frame = qobject_cast<AppFrame *>(window.centralWidget());
    if (!frame)
        return 1;
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    for (const Shot &shot : shots()) {
        WizardState &state = frame->wizard()->state();
        shot.prepare(state);
        frame->wizard()->rebuild();
        QTest::qWait(50);
        const QString path = output.filePath(shot.name + QStringLiteral(".png"));
        if (!window.grab().save(path))
            return 1;
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
