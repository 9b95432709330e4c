#pragma once

#include "steps.h"
#include "wizardstate.h"
#include "wizardstore.h"
#include "writeinterruption.h"
#include "writingpresenter.h"

#include <QObject>
#include <functional>
#include <optional>

namespace pemora {

class DevicePortSearch;
class FirmwareWriter;
class Staging;

// The update wizard's flow: the two buttons under the page and what each step's next button does.
// It owns the wizard's state (a WizardStore) and the lives that run beside the pages: the staging
// runs, the search for the device's port, and the firmware writer, whose progress and verdict it
// has presented in the state and whose report it files.
class WizardFlow : public QObject {
    Q_OBJECT

public:
    // The work of the next button for the step being left, before the advance.
    using StepAction = std::function<void(WizardFlow &wizard, Step step)>;

    explicit WizardFlow(QObject *parent = nullptr);
    ~WizardFlow() override;

    const WizardState &state() const { return m_store.state(); }

    WizardStore &store() { return m_store; }
    // The store's: the one way to change the state, and a refresh without a change.
    void update(const std::function<void(WizardState &state)> &changes) { m_store.update(changes); }
    void requestRefresh() { m_store.requestRefresh(); }

    // The two buttons under the page. Each acts only when its button is shown and enabled by the
    // state at the moment of the press, so a press queued before the page was redrawn is ignored.
    // While the wizard looks for the device's port, the press on the connection page is not over:
    // the search moves the wizard on when it ends.
    void handleNext();
    void handleBack();

    // Moves to the next step, as a press of the next button does after its step's work.
    void advance();

    // Leaves the write under way before avrdude's verdict, in that way: prints the note that
    // says so and stops the write, whose report then tells this ending. Returns whether avrdude
    // has ended; when it has not, the write ends once it has. Leaving it again changes nothing,
    // nor does leaving a write whose outcome is settled (FirmwareWriter::outcomeSettled): that
    // one ends with avrdude's verdict.
    bool leaveWrite(WriteInterruption::Way way, const QString &signalName = {});

    // The details switch of the writing page.
    void setShowDetails(bool on);

    // Replaces the steps' own actions; tests use it to see the presses, or to do nothing.
    void setStepAction(StepAction action);

    DevicePortSearch &devicePortSearch() { return *m_devicePortSearch; }
    Staging &staging() { return *m_staging; }
    FirmwareWriter &writer() { return *m_writer; }
    const FirmwareWriter &writer() const { return *m_writer; }
    WritingPresenter &writingPresenter() { return m_writingPresenter; }

Q_SIGNALS:
    // The state has changed since the last changed(): time to redraw (the store's).
    void changed();
    // The shipped firmware's version is not supported; the view opens its dialog.
    void unsupportedFirmwareVersion();
    // A write has ended, however, and its report has been filed when it could be.
    void writeEnded();

private:
    void connectSearch();
    void connectWriter();
    // Shows how the write ended and files its report.
    void finishWrite(const WriteOutcome &outcome);

    WizardStore m_store;
    StepAction m_stepAction;
    DevicePortSearch *m_devicePortSearch;
    Staging *m_staging;
    FirmwareWriter *m_writer;
    WritingPresenter m_writingPresenter;
    // How the write under way was left, once it was.
    std::optional<WriteInterruption> m_interruption;
};

// The work of the step's own next button, if it has any: staging and the version check, the two
// snapshots of the ports, the start of the write.
void runStepAction(WizardFlow &wizard, Step step);

} // namespace pemora
