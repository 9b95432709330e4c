#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace pemora {

class SleepInhibitor;

// Everything the wizard knows between button presses, and the routines that change it. The
// pages are built from these fields and keep nothing of their own.
class MyStatefulWidgetState : public QObject {
    Q_OBJECT

public:
    // The work the next button does for the step being left, before the advance.
    using StepAction = std::function<void(MyStatefulWidgetState &state, qint64 step)>;

    static constexpr qint64 lastStep = 5;

    explicit MyStatefulWidgetState(QObject *parent = nullptr);
    ~MyStatefulWidgetState() override;

    qint64 currentStep = 0;
    QStringList portsBefore;
    QStringList portsAfter;
    std::optional<QString> devicePort;
    double progressRatio = 0.1;
    QString writeHeaderText;
    QString writeMessage;
    bool showDetails = false;
    bool nextEnabled = true;
    bool backEnabled = true;

    // Applies a group of changes in order, then asks for a rebuild. An error thrown by a change
    // keeps the changes made before it, skips the rebuild and reaches the caller.
    void setState(const std::function<void()> &changes);

    // Any number of requests before the event loop turns again give a single rebuild.
    void requestRebuild();

    void handleNext();
    void handleBack();

    void setStepAction(StepAction action);

    // Stages the avrdude program and the encrypted payloads in the work directory.
    QCoro::Task<> moveFiles();

    // Writes the firmware through avrdude on the given port and shows how it went.
    QCoro::Task<> uploadFirmware(std::optional<QString> port);

    // Awaits a staging run and keeps count of it while it runs, so that a write can wait for
    // the staged files to be complete.
    QCoro::Task<> runStaging(QCoro::Task<> staging);

    // Completes once no staging run is in progress; at once when none runs.
    QCoro::Task<> waitForStaging();

    // Whether avrdude is writing right now.
    bool writeInProgress() const { return bool(m_stopWrite); }

    // Stops the running avrdude and returns once it has ended; nothing when none runs.
    void stopWrite();

    // The write registers how to stop its avrdude for exactly as long as avrdude runs; an empty
    // callable ends the registration.
    void setWriteStopper(std::function<void()> stop);

    // Keeps the machine awake while avrdude writes. Replaceable, so that tests can point it at a
    // login manager of their own.
    SleepInhibitor &sleepInhibitor() { return *m_sleepInhibitor; }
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
    StepAction m_stepAction;
    std::function<void()> m_stopWrite;
    std::unique_ptr<SleepInhibitor> m_sleepInhibitor;
};

} // namespace pemora
