#include "mystatefulwidgetstate.h"

#include "common/console.h"
#include "device/sleepinhibitor.h"
#include "firmwarewrite.h"
#include "payload/staging.h"
#include "stepactions.h"

#include <QCoroSignal>
#include <QScopeGuard>

namespace pemora {

MyStatefulWidgetState::MyStatefulWidgetState(QObject *parent)
    : QObject(parent), m_stepAction(runStepAction),
      m_sleepInhibitor(std::make_unique<SleepInhibitor>()) {}

MyStatefulWidgetState::~MyStatefulWidgetState() = default;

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
            m_rebuildPending = false;
            Q_EMIT rebuild();
        },
        Qt::QueuedConnection);
}

void MyStatefulWidgetState::handleNext() {
    debugLine(QStringLiteral("Continue button clicked. State:") + QString::number(currentStep));
    m_stepAction(*this, currentStep);
    if (currentStep < lastStep)
        setState([this] { ++currentStep; });
}

void MyStatefulWidgetState::handleBack() {
    if (currentStep == 0)
        return;
    setState([this] {
        currentStep = 0;
        progressRatio = 0.1;
        writeMessage.clear();
        nextEnabled = true;
    });
}

void MyStatefulWidgetState::setStepAction(StepAction action) {
    m_stepAction = std::move(action);
}

QCoro::Task<> MyStatefulWidgetState::moveFiles() {
    return runStaging(stageAssets());
}

QCoro::Task<> MyStatefulWidgetState::uploadFirmware(std::optional<QString> port) {
    return pemora::uploadFirmware(*this, std::move(port));
}

QCoro::Task<> MyStatefulWidgetState::runStaging(QCoro::Task<> staging) {
    ++m_stagingRuns;
    const auto finished = qScopeGuard([this] {
        if (--m_stagingRuns == 0)
            Q_EMIT stagingIdle();
    });
    co_await staging;
}

QCoro::Task<> MyStatefulWidgetState::waitForStaging() {
    while (m_stagingRuns > 0)
        co_await qCoro(this, &MyStatefulWidgetState::stagingIdle);
}

void MyStatefulWidgetState::stopWrite() {
    if (m_stopWrite)
        m_stopWrite();
}

void MyStatefulWidgetState::setWriteStopper(std::function<void()> stop) {
    const bool wasRunning = writeInProgress();
    m_stopWrite = std::move(stop);
    if (writeInProgress() != wasRunning)
        Q_EMIT writeInProgressChanged(writeInProgress());
}

void MyStatefulWidgetState::setSleepInhibitor(std::unique_ptr<SleepInhibitor> inhibitor) {
    m_sleepInhibitor = std::move(inhibitor);
}

} // namespace pemora
