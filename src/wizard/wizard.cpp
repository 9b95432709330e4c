/*
 * Runs the button presses against one state struct and passes the firmware writer's signals to the
 * writing presenter. A press has to match an enabled button of the current step before it does
 * anything. Changes made through update() take effect at once, while changed() follows from the
 * event loop, once for a whole burst of them.
 */
#include "wizard.h"

#include "buttonlayout.h"
#include "common/console.h"
#include "firmwarewriter.h"
#include "payload/staging.h"

namespace pemora {

namespace {

bool buttonEnabled(const WizardState &state, ButtonRowElement::Kind kind) {
    return offersEnabledButton(kind, state.currentStep, state.nextEnabled, state.backEnabled);
}

} // namespace

// The writer is handed *m_staging, so the class has to declare m_staging before m_writer: members
// are initialised in declaration order.
Wizard::Wizard(QObject *parent)
    : QObject(parent), m_stepAction(runStepAction), m_staging(new Staging(this)),
      m_writer(new FirmwareWriter(*m_staging, this)), m_writingPresenter(*this) {
    connect(m_writer, &FirmwareWriter::started, this, [this] { m_writingPresenter.beginWrite(); });
    connect(m_writer, &FirmwareWriter::progressed, this,
            [this](const AvrdudeProgress &progress) { m_writingPresenter.showProgress(progress); });
    connect(m_writer, &FirmwareWriter::notRunnable, this,
            [this] { m_writingPresenter.showNotRunnable(); });
    connect(m_writer, &FirmwareWriter::finished, this,
            [this](const WriteOutcome &outcome) { m_writingPresenter.showOutcome(outcome); });
}

Wizard::~Wizard() {
    // The write ends with its avrdude; it must not outlive the wizard.
    m_writer->stop();
}

void Wizard::update(const std::function<void(WizardState &state)> &changes) {
    changes(m_state);
    requestRefresh();
}

void Wizard::requestRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a slot that changes the state again gets another
            // refresh queued.
            m_refreshPending = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

void Wizard::handleNext() {
    if (!buttonEnabled(m_state, ButtonRowElement::Kind::Next))
        return;
    debugLine(QStringLiteral("Continue button clicked. State:") +
              QString::number(stepIndex(m_state.currentStep)));
    m_stepAction(*this, m_state.currentStep);
    // Read afresh after the action, which is given the whole wizard and may have changed the step.
    if (m_state.currentStep != lastStep)
        update([](WizardState &state) { state.currentStep = stepAfter(state.currentStep); });
}

void Wizard::handleBack() {
    if (!buttonEnabled(m_state, ButtonRowElement::Kind::Back))
        return;
    update([](WizardState &state) {
        // Back returns to the start, not to the previous step: from Detection, index 3, it goes to
        // 0.
        state.currentStep = firstStep;
        state.progressRatio = 0.1;
        state.writeMessage.clear();
        state.nextEnabled = true;
        state.writeHint.clear();
        state.portNotice.clear();
    });
}

void Wizard::setShowDetails(bool on) {
    update([on](WizardState &state) { state.showDetails = on; });
}

void Wizard::setStepAction(StepAction action) {
    m_stepAction = std::move(action);
}

} // namespace pemora
