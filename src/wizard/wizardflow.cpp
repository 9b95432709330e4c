#include "wizardflow.h"

#include "buttonlayout.h"
#include "common/console.h"
#include "deviceportsearch.h"
#include "payload/staging.h"
#include "write/firmwarewriter.h"
#include "writingtexts.h"

namespace pemora {

WizardFlow::WizardFlow(QObject *parent)
    : QObject(parent), m_stepAction(runStepAction), m_devicePortSearch(new DevicePortSearch(*this)),
      m_staging(new Staging(this)), m_writer(new FirmwareWriter(*m_staging, this)),
      m_writingPresenter(*this), m_writeReporter(*this) {
    connect(m_writer, &FirmwareWriter::started, this, [this] {
        m_writingPresenter.beginWrite();
        m_writeReporter.beginWrite();
    });
    connect(m_writer, &FirmwareWriter::progressed, this,
            [this](const AvrdudeProgress &progress) { m_writingPresenter.showProgress(progress); });
    connect(m_writer, &FirmwareWriter::notRunnable, this,
            [this] { m_writingPresenter.showNotRunnable(); });
    connect(m_writer, &FirmwareWriter::askingForPortAccess, this,
            [this] { m_writingPresenter.showAskingForPortAccess(); });
    connect(m_writer, &FirmwareWriter::portAccessAnswered, this,
            [this] { m_writingPresenter.showPortAccessAnswered(); });
    connect(m_writer, &FirmwareWriter::finished, this, [this](const WriteOutcome &outcome) {
        if (outcome.ending == WriteOutcome::Ending::NoPort)
            m_writer->noteInLog(writingtexts::noPortLog);
        m_writingPresenter.showOutcome(outcome);
        m_writeReporter.fileReport();
    });
}

WizardFlow::~WizardFlow() {
    // The write ends with its avrdude; it must not outlive the wizard.
    m_writer->stop();
}

void WizardFlow::update(const std::function<void(WizardState &state)> &changes) {
    changes(m_state);
    requestRefresh();
}

void WizardFlow::requestRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshPending = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

void WizardFlow::handleNext() {
    if (!offersEnabledButton(ButtonRowElement::Kind::Next, m_state))
        return;
    debugLine(QStringLiteral("Continue button clicked. State:") +
              QString::number(stepIndex(m_state.currentStep)));
    m_stepAction(*this, m_state.currentStep);
    if (m_state.deviceSearch != DeviceSearch::Looking)
        advance();
}

void WizardFlow::advance() {
    if (m_state.currentStep != lastStep)
        update([](WizardState &state) { state.currentStep = stepAfter(state.currentStep); });
}

void WizardFlow::handleBack() {
    if (!offersEnabledButton(ButtonRowElement::Kind::Back, m_state))
        return;
    m_devicePortSearch->stop();
    // Back is offered while avrdude runs only as long as it is still trying to reach the device.
    if (m_writer->running())
        leaveTheWaitForTheDevice();
    update([](WizardState &state) {
        state.currentStep = firstStep;
        state.progressRatio = 0.1;
        state.writeMessage.clear();
        state.nextEnabled = true;
        state.writeHint.clear();
        state.portNotice.clear();
    });
}

void WizardFlow::leaveTheWaitForTheDevice() {
    debugLine(QStringLiteral("Back button clicked while avrdude waits for the device: avrdude is "
                             "stopped; nothing was written."));
    if (!m_writer->stop())
        debugLine(QStringLiteral("avrdude has not ended yet; the write ends once it has."));
}

void WizardFlow::setShowDetails(bool on) {
    update([on](WizardState &state) { state.showDetails = on; });
}

void WizardFlow::setStepAction(StepAction action) {
    m_stepAction = std::move(action);
}

} // namespace pemora
