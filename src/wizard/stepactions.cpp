#include "stepactions.h"

#include "common/tasks.h"
#include "firmwarewrite.h"
#include "payload/versioncheck.h"
#include "portdetection.h"
#include "wizardstate.h"
#include "writingpresenter.h"

namespace pemora {

namespace {

// Staging runs on while the user prepares the device; the write waits for it.
void startStagingAndCheckVersion(WizardState &state) {
    startDetached([&state] { return state.stageFiles(); });
    if (isUnsupportedFirmwareVersion())
        Q_EMIT state.unsupportedFirmwareVersion();
    state.setState([&state] { state.progressRatio = 0.2; });
}

// The write runs on while the wizard shows the writing page, which it fills.
void startWrite(WizardState &state) {
    WritingPresenter presenter(state);
    presenter.showStarting();
    try {
        // The write guards itself against the state going first.
        startDetached([&state, port = state.devicePort] { return uploadFirmware(state, port); });
    } catch (...) {
        presenter.showStartFailed();
    }
}

} // namespace

void runStepAction(WizardState &state, Step step) {
    switch (step) {
    case Step::Introduction:
        startStagingAndCheckVersion(state);
        break;
    case Step::Preparation:
        takePortsBefore(state);
        break;
    case Step::Connection:
        detectDevicePort(state);
        break;
    case Step::Detection:
        startWrite(state);
        break;
    case Step::Writing:
    case Step::End:
        break;
    }
}

} // namespace pemora
