#include "wizardflow.h"

#include "buttonlayout.h"
#include "common/console.h"
#include "deviceportsearch.h"
#include "pagevariants.h"
#include "payload/staging.h"
#include "portdetection.h"
#include "report/filereport.h"
#include "stepactions.h"
#include "wizardtexts.h"
#include "write/firmwarewriter.h"

namespace pemora {

WizardFlow::WizardFlow(QObject *parent)
    : QObject(parent), m_stepAction(runStepAction),
      m_devicePortSearch(new DevicePortSearch([this] { return listPortsNoticingFailure(m_store); },
                                              [this] { takeNewPortAsDevicePort(m_store); }, this)),
      m_staging(new Staging(this)), m_writer(new FirmwareWriter(*m_staging, this)),
      m_writingPresenter(m_store) {
    connect(&m_store, &WizardStore::changed, this, &WizardFlow::changed);
    connectSearch();
    connectWriter();
}

// The writer's progress and verdict, shown on the writing page as the write goes.
void WizardFlow::connectWriter() {
    m_writer->setNoPortLogLine(texts::noPortLog);
    connect(m_writer, &FirmwareWriter::started, this, [this] {
        m_interruption.reset();
        m_writingPresenter.beginWrite();
        // No report is named until the write has one of its own.
        update([](WizardState &state) {
            state.reportPath.clear();
            state.reportFailure.clear();
            state.reportFolderTried.clear();
        });
    });
    connect(m_writer, &FirmwareWriter::progressed, this,
            [this](const AvrdudeProgress &progress) { m_writingPresenter.showProgress(progress); });
    connect(m_writer, &FirmwareWriter::askingForPortAccess, this,
            [this] { m_writingPresenter.showAskingForPortAccess(); });
    connect(m_writer, &FirmwareWriter::portAccessAnswered, this,
            [this] { m_writingPresenter.showPortAccessAnswered(); });
    connect(m_writer, &FirmwareWriter::finished, this, &WizardFlow::finishWrite);
}

// The search after the press on the connection page ends it: with the device's port, or with the
// detection page's failure, which goes on watching for the port.
void WizardFlow::connectSearch() {
    DevicePortSearch *search = m_devicePortSearch;
    connect(search, &DevicePortSearch::phaseChanged, this, [this](DeviceSearch phase) {
        update([phase](WizardState &state) { state.deviceSearch = phase; });
    });
    connect(search, &DevicePortSearch::listed, this, [this](const QStringList &present) {
        update([&present](WizardState &state) { state.portsAfter = present; });
    });
    connect(search, &DevicePortSearch::beforeChanged, this, [this](const QStringList &before) {
        update([&before](WizardState &state) { state.portsBefore = before; });
    });
    connect(search, &DevicePortSearch::found, this, [this](DeviceSearch during) {
        if (during == DeviceSearch::Looking)
            advance();
        else
            update([](WizardState &state) { state.nextEnabled = true; });
    });
    connect(search, &DevicePortSearch::gaveUp, this, [this] {
        update([](WizardState &state) { state.nextEnabled = false; });
        advance();
    });
    connect(search, &DevicePortSearch::failed, this, &reportUncaughtError);
}

WizardFlow::~WizardFlow() {
    // The write ends with its writer, a child that goes next and tells nobody: the wizard, and
    // the window around it, have nothing left to show or report.
    m_writer->disconnect(this);
}

void WizardFlow::finishWrite(const WriteOutcome &outcome) {
    const QString note = m_writingPresenter.showOutcome(outcome);
    const std::optional<WriteInterruption> interruption = std::move(m_interruption);
    m_interruption.reset();
    const WizardState &shown = state();
    // A write left just as avrdude gave its verdict ends with the verdict.
    const ReportedEnding ending =
        interruption && outcome.ending == WriteOutcome::Ending::Stopped
            ? endingOf(*interruption)
            : ReportedEnding{writingPageTitle(shown), writingPageResult(shown), shown.writeHint,
                             note};
    const FiledReport report = fileReport(outcome, shown.devicePortIdentity, ending);
    update([&report](WizardState &state) {
        state.reportPath = report.path;
        state.reportFailure = report.failure;
        state.reportFolderTried = report.folderTried;
    });
    Q_EMIT writeEnded();
}

bool WizardFlow::leaveWrite(WriteInterruption::Way way, const QString &signalName) {
    // avrdude has verified the flash, or has ended: there is nothing left to interrupt, and the
    // write ends with avrdude's verdict.
    if (m_writer->outcomeSettled()) {
        debugLine(settledWriteNote({way, signalName}));
        return m_writer->stop();
    }
    if (!m_interruption) {
        const WritePhase phase = state().writePhase;
        m_interruption = WriteInterruption{way, signalName, phase != WritePhase::BeforeWriting,
                                           phase == WritePhase::Verifying};
        debugLine(endingOf(*m_interruption).note);
    }
    return m_writer->stop();
}

void WizardFlow::handleNext() {
    if (!offersEnabledButton(ButtonRowElement::Kind::Next, state()))
        return;
    debugLine(QStringLiteral("Continue button clicked. State:") +
              QString::number(stepIndex(state().currentStep)));
    m_stepAction(*this, state().currentStep);
    if (state().deviceSearch != DeviceSearch::Looking)
        advance();
}

void WizardFlow::advance() {
    if (state().currentStep != lastStep)
        update([](WizardState &state) { state.currentStep = stepAfter(state.currentStep); });
}

void WizardFlow::handleBack() {
    if (!offersEnabledButton(ButtonRowElement::Kind::Back, state()))
        return;
    m_devicePortSearch->stop();
    // Back is offered while avrdude runs only as long as it is still trying to reach the device.
    if (m_writer->running() && !leaveWrite(WriteInterruption::Way::BackButton))
        debugLine(QStringLiteral("avrdude has not ended yet; the write ends once it has."));
    update([](WizardState &state) {
        state.currentStep = firstStep;
        state.progressRatio = 0.1;
        state.writeMessage.clear();
        state.nextEnabled = true;
        state.writeHint.clear();
        state.portNotice.clear();
    });
}

void WizardFlow::setShowDetails(bool on) {
    update([on](WizardState &state) { state.showDetails = on; });
}

void WizardFlow::setStepAction(StepAction action) {
    m_stepAction = std::move(action);
}

void runStepAction(WizardFlow &wizard, Step step) {
    switch (step) {
    case Step::Introduction:
        startStagingAndCheckVersion(wizard.staging(), wizard.store(),
                                    [&wizard] { Q_EMIT wizard.unsupportedFirmwareVersion(); });
        return;
    case Step::Preparation:
        takePortsBefore(wizard.store());
        return;
    case Step::Connection:
        detectDevicePort(wizard.store(), wizard.devicePortSearch());
        return;
    case Step::Detection:
        startWrite(wizard.writingPresenter(), wizard.writer(), wizard.state().devicePort);
        return;
    // The next button is enabled only by a successful write, and then just advances.
    case Step::Writing:
    case Step::End:
        return;
    }
}

} // namespace pemora
