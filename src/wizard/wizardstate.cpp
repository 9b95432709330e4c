/*
 * Holds the wizard's fields, changes them on button presses and keeps track of background work.
 * Presses go through setState(), which queues a single rebuild() for a burst of changes. Staging
 * runs are counted, so waitForStaging() can resume when the last one ends and pass on a failure; a
 * write is ended through the stopper registered for it.
 */
#include "wizardstate.h"

#include "common/console.h"
#include "device/sleepinhibitor.h"
#include "payload/staging.h"
#include "stepperbuttons.h"

#include <QCoroSignal>
#include <QScopeGuard>

namespace pemora {

namespace {

bool buttonEnabled(const WizardState &state, StepperElement::Kind kind) {
    return stepperButtonEnabled(kind, state.currentStep, state.nextEnabled, state.backEnabled);
}

} // namespace

WizardState::WizardState(QObject *parent)
    : QObject(parent), m_sleepInhibitor(std::make_shared<SleepInhibitor>()) {}

WizardState::~WizardState() {
    stopWrite();
}

void WizardState::setState(const std::function<void()> &changes) {
    changes();
    requestRebuild();
}

void WizardState::requestRebuild() {
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the signal, so a change made by a receiver queues a further rebuild.
            m_rebuildPending = false;
            Q_EMIT rebuild();
        },
        Qt::QueuedConnection);
}

void WizardState::handleNext() {
    if (!buttonEnabled(*this, StepperElement::Kind::Next))
        return;
    debugLine(QStringLiteral("Continue button clicked. State:") +
              QString::number(stepIndex(currentStep)));
    if (m_stepAction)
        m_stepAction(*this, currentStep);
    if (currentStep != lastStep)
        setState([this] { currentStep = stepAfter(currentStep); });
}

void WizardState::handleBack() {
    if (!buttonEnabled(*this, StepperElement::Kind::Back))
        return;
    setState([this] {
        currentStep = firstStep;
        progressRatio = 0.1;
        writeMessage.clear();
        nextEnabled = true;
        writeHint.clear();
        portNotice.clear();
    });
}

void WizardState::setShowDetails(bool on) {
    setState([this, on] { showDetails = on; });
}

void WizardState::setStepAction(StepAction action) {
    m_stepAction = std::move(action);
}

QCoro::Task<> WizardState::stageFiles() {
    return runStaging(stageAssets());
}

QCoro::Task<> WizardState::runStaging(QCoro::Task<> staging) {
    ++m_stagingRuns;
    m_stagingFailure = nullptr;
    // Runs on return and on throw alike. On a throw the catch below has stored the failure first,
    // so waiters woken by stagingIdle() find it. With two runs under way, only the one that ends
    // last emits.
    const auto finished = qScopeGuard([this] {
        if (--m_stagingRuns == 0)
            Q_EMIT stagingIdle();
    });
    try {
        co_await staging;
    } catch (...) {
        m_stagingFailure = std::current_exception();
        throw;
    }
}

QCoro::Task<> WizardState::waitForStaging() {
    // A loop, since a new run may have started by the time the wait resumes.
    while (m_stagingRuns > 0)
        co_await qCoro(this, &WizardState::stagingIdle);
    if (m_stagingFailure)
        std::rethrow_exception(m_stagingFailure);
}

bool WizardState::stopWrite() {
    // With no stopper set there is nothing to end, which counts as stopped.
    return m_stopWrite ? m_stopWrite() : true;
}

void WizardState::setWriteStopper(std::function<bool()> stop) {
    const bool wasRunning = writeInProgress();
    m_stopWrite = std::move(stop);
    // Swapping one stopper for another emits nothing unless the answer of writeInProgress()
    // changes.
    if (writeInProgress() != wasRunning)
        Q_EMIT writeInProgressChanged(writeInProgress());
}

void WizardState::setSleepInhibitor(std::unique_ptr<SleepInhibitor> inhibitor) {
    m_sleepInhibitor = std::move(inhibitor);
}

} // namespace pemora
