#include "stepactions.h"

#include "common/tasks.h"
#include "payload/staging.h"
#include "payload/versioncheck.h"
#include "wizardstore.h"
#include "write/firmwarewriter.h"
#include "writingpresenter.h"

namespace pemora {

// Staging runs on while the user prepares the device; the write waits for it.
void startStagingAndCheckVersion(Staging &staging, WizardStore &store,
                                 const std::function<void()> &unsupported) {
    startDetached([staging = &staging] { return staging->stageFiles(); });
    if (isUnsupportedFirmwareVersion())
        unsupported();
    store.update([](WizardState &state) { state.progressRatio = 0.2; });
}

// The write runs on while the wizard shows the writing page, which it fills.
void startWrite(WritingPresenter &presenter, FirmwareWriter &writer,
                const std::optional<QString> &port) {
    presenter.showStarting();
    try {
        // The writer guards itself against going first.
        startDetached([writer = &writer, port] { return writer->write(port); });
    } catch (...) {
        presenter.showStartFailed();
    }
}

} // namespace pemora
