/*
 * Moves the wizard between its steps, merges change requests into queued rebuilds, and keeps track
 * of staging and the firmware write. The handlers change fields through setState, which ends in a
 * rebuild signal once the event loop turns. A write first waits for m_stagingRuns to reach zero,
 * then registers a stopper while avrdude runs; the destructor calls that stopper.
 */
#include "mystatefulwidgetstate.h"

#include "common/console.h"
#include "device/sleepinhibitor.h"
#include "payload/staging.h"
#include "stepperbuttons.h"

#include <QCoroSignal>
#include <QScopeGuard>

namespace pemora {

namespace {

bool buttonEnabled(const MyStatefulWidgetState &state, StepperElement::Kind kind) {
    return stepperButtonEnabled(kind, state.currentStep, state.nextEnabled, state.backEnabled);
}

} // namespace

MyStatefulWidgetState::MyStatefulWidgetState(QObject *parent)
    : QObject(parent), m_sleepInhibitor(std::make_shared<SleepInhibitor>()) {}

MyStatefulWidgetState::~MyStatefulWidgetState() {
    stopWrite();
}

void MyStatefulWidgetState::setState(const std::function<void()> &changes) {
    changes();
    requestRebuild();
}

void MyStatefulWidgetState::requestRebuild() {
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal goes out, so that a request made by a slot during the
            // rebuild queues another one.
            m_rebuildPending = false;
            Q_EMIT rebuild();
        },
        Qt::QueuedConnection);
}

void MyStatefulWidgetState::handleNext() {
    if (!buttonEnabled(*this, StepperElement::Kind::Next))
        return;
    debugLine(QStringLiteral("Continue button clicked. State:") +
              QString::number(stepIndex(currentStep)));
    // Runs before the step changes and sees the step being left; if it throws, the wizard stays
    // there.
    if (m_stepAction)
        m_stepAction(*this, currentStep);
    if (currentStep != lastStep)
        setState([this] { currentStep = stepAfter(currentStep); });
}

void MyStatefulWidgetState::handleBack() {
    if (!buttonEnabled(*this, StepperElement::Kind::Back))
        return;
    // Back returns to the first step, not the previous one. The port fields and showDetails keep
    // their values.
    setState([this] {
        currentStep = firstStep;
        progressRatio = 0.1;
        writeMessage.clear();
        nextEnabled = true;
        writeHint.clear();
        portNotice.clear();
    });
}

void MyStatefulWidgetState::setShowDetails(bool on) {
    setState([this, on] { showDetails = on; });
}

void MyStatefulWidgetState::setStepAction(StepAction action) {
    m_stepAction = std::move(action);
}

QCoro::Task<> MyStatefulWidgetState::moveFiles() {
    return runStaging(stageAssets());
}

QCoro::Task<> MyStatefulWidgetState::runStaging(QCoro::Task<> staging) {
    ++m_stagingRuns;
    m_stagingFailure = nullptr;
    const auto finished = qScopeGuard([this] {
        if (--m_stagingRuns == 0)
            Q_EMIT stagingIdle();
    });
    try {
        co_await staging;
    } catch (...) {
        // Stored before the rethrow unwinds the guard above, so a waiter woken by stagingIdle
        // already finds the failure.
        m_stagingFailure = std::current_exception();
        throw;
    }
}

QCoro::Task<> MyStatefulWidgetState::waitForStaging() {
    // Checked again after each signal, as a new run may have started before this coroutine
    // resumes.
    while (m_stagingRuns > 0)
        co_await qCoro(this, &MyStatefulWidgetState::stagingIdle);
    if (m_stagingFailure)
        std::rethrow_exception(m_stagingFailure);
}

bool MyStatefulWidgetState::stopWrite() {
    return m_stopWrite ? m_stopWrite() : true;
}

void MyStatefulWidgetState::setWriteStopper(std::function<bool()> stop) {
    const bool wasRunning = writeInProgress();
    m_stopWrite = std::move(stop);
    // Replacing one stopper by another emits nothing.
    if (writeInProgress() != wasRunning)
        Q_EMIT writeInProgressChanged(writeInProgress());
}

void MyStatefulWidgetState::setSleepInhibitor(std::unique_ptr<SleepInhibitor> inhibitor) {
    m_sleepInhibitor = std::move(inhibitor);
}

} // namespace pemora
