#include "stepactions.h"

#include "common/tasks.h"
#include "payload/staging.h"
#include "payload/versioncheck.h"
#include "wizardflow.h"
#include "write/firmwarewriter.h"
#include "writingpresenter.h"

namespace pemora {

// Staging runs on while the user prepares the device; the write waits for it.
void startStagingAndCheckVersion(WizardFlow &wizard) {
    startDetached([staging = &wizard.staging()] { return staging->stageFiles(); });
    if (isUnsupportedFirmwareVersion())
        Q_EMIT wizard.unsupportedFirmwareVersion();
    wizard.update([](WizardState &state) { state.progressRatio = 0.2; });
}

// The write runs on while the wizard shows the writing page, which it fills.
void startWrite(WizardFlow &wizard) {
    wizard.writingPresenter().showStarting();
    try {
        // The writer guards itself against going first.
        startDetached([writer = &wizard.writer(), port = wizard.state().devicePort] {
            return writer->write(port);
        });
    } catch (...) {
        wizard.writingPresenter().showStartFailed();
    }
}

} // namespace pemora
