#include "stepactions.h"

#include "common/sharedvariables.h"
#include "common/tasks.h"
#include "firmwarewrite.h"
#include "mystatefulwidgetstate.h"
#include "payload/versioncheck.h"
#include "portdetection.h"

namespace pemora {

namespace {

// Step 0: staging runs on while the user prepares the device; the write waits for it.
void startStagingAndCheckVersion(MyStatefulWidgetState &state) {
    startDetached([&state] { return state.moveFiles(); });
    if (checkFirmwareVersion())
        Q_EMIT state.unsupportedFirmwareVersion();
    state.setState([&state] { state.progressRatio = 0.2; });
}

// Step 3: the write runs on while the wizard shows the writing page, which it fills.
void startWrite(MyStatefulWidgetState &state) {
    avrdudeLog.clear();
    avrdudeReturnCode.clear();
    // Shown by the rebuild that the advance right after this action requests.
    state.writeHeaderText = QStringLiteral("書き込み中");
    state.nextEnabled = false;
    state.backEnabled = false;
    try {
        // The state lives as long as the window, longer than any write.
        startDetached([&state, port = state.devicePort] { return state.uploadFirmware(port); });
    } catch (...) {
        state.setState([&state] {
            state.writeHeaderText = QStringLiteral("エラーが発生しました");
            state.writeMessage = QStringLiteral("戻るを押下しはじめからやり直してください。");
        });
    }
}

} // namespace

void runStepAction(MyStatefulWidgetState &state, qint64 step) {
    switch (step) {
    case 0:
        startStagingAndCheckVersion(state);
        break;
    case 1:
        takePortsBefore(state);
        break;
    case 2:
        detectDevicePort(state);
        break;
    case 3:
        startWrite(state);
        break;
    default:
        break;
    }
}

} // namespace pemora
