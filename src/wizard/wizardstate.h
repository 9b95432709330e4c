#pragma once

#include "steps.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pemora {

class SleepInhibitor;

// Everything the wizard knows between button presses, and the routines that change it. The
// pages are refreshed from these fields, read-only, and keep nothing of their own; they report
// what the user does through signals that the view hands to the routines here.
class WizardState : public QObject {
    Q_OBJECT

public:
    // The work the next button does for the step being left, before the advance. The view sets
    // it; until then the next button only advances.
    using StepAction = std::function<void(WizardState &state, Step step)>;

    explicit WizardState(QObject *parent = nullptr);
    // Stops a write that still runs: its avrdude must not outlive the wizard.
    ~WizardState() override;

    Step currentStep = firstStep;
    QStringList portsBefore;
    QStringList portsAfter;
    std::optional<QString> devicePort;
    double progressRatio = 0.1;
    QString writeHeaderText;
    QString writeMessage;
    bool showDetails = false;
    bool nextEnabled = true;
    bool backEnabled = true;
    // What the writing page adds below a failed write's texts when avrdude's output says why the
    // port could not be used; empty otherwise.
    QString writeHint;
    // Why the last press on the preparation or connection page could not look at the serial
    // ports; empty when it could.
    QString portNotice;

    // Applies a group of changes in order, then asks for a rebuild. An error thrown by a change
    // keeps the changes made before it, skips the rebuild and reaches the caller.
    void setState(const std::function<void()> &changes);

    // Any number of requests before the event loop turns again give a single rebuild.
    void requestRebuild();

    // The two buttons under the page. Each acts only when its button is shown and enabled by the
    // state at the moment of the press, so a press queued before the page was redrawn is ignored.
    void handleNext();
    void handleBack();

    // The details switch of the writing page.
    void setShowDetails(bool on);

    void setStepAction(StepAction action);

    // Stages the avrdude program and the encrypted payloads in the work directory.
    QCoro::Task<> stageFiles();

    // Awaits a staging run and counts it while it runs, so that a write can wait for the staged
    // files to be complete. Staging's file work is synchronous today, so a run ends within the
    // press that started it; the count keeps the write right should staging ever suspend, and it
    // is how tests hold a staging run open.
    QCoro::Task<> runStaging(QCoro::Task<> staging);

    // Completes once no staging run is in progress; at once when none runs. Throws the error of
    // the last staging run when it failed: a write must not go on to report a missing file when
    // the reason is why staging failed (a full disk, say).
    QCoro::Task<> waitForStaging();

    // Whether avrdude is writing right now.
    bool writeInProgress() const { return bool(m_stopWrite); }

    // Asks the running avrdude to end, within a bound; returns whether it has ended. Nothing to
    // do, and true, when none runs.
    bool stopWrite();

    // The write registers how to stop its avrdude for exactly as long as avrdude runs; an empty
    // callable ends the registration.
    void setWriteStopper(std::function<bool()> stop);

    // Keeps the machine awake while avrdude writes. Shared, so that a write waiting for the login
    // manager keeps it even when the state goes meanwhile. Replaceable, so that tests can point it
    // at a login manager of their own.
    std::shared_ptr<SleepInhibitor> sleepInhibitor() const { return m_sleepInhibitor; }
    void setSleepInhibitor(std::unique_ptr<SleepInhibitor> inhibitor);

Q_SIGNALS:
    void rebuild();
    void stagingIdle();
    void writeInProgressChanged(bool running);
    // The shipped firmware's version is not supported; the view opens its dialog.
    void unsupportedFirmwareVersion();

private:
    bool m_rebuildPending = false;
    int m_stagingRuns = 0;
    std::exception_ptr m_stagingFailure;
    StepAction m_stepAction;
    std::function<bool()> m_stopWrite;
    std::shared_ptr<SleepInhibitor> m_sleepInhibitor;
};

} // namespace pemora
