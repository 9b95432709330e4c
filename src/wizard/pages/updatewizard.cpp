/*
 * Connects the wizard's state to the widgets that show it. A button press passes the press filter
 * and then runs a handler, which for next and back belongs to the state. The state's rebuild
 * signal leads back to one method that sets the step row, the pages and the buttons anew. Showing
 * the view in another window or resizing that window requests the same rebuild, because the pages
 * depend on the window's height.
 */
#include "updatewizard.h"

#include "buttonrow.h"
#include "common/appexit.h"
#include "common/tasks.h"
#include "steprow.h"
#include "versiondialog.h"
#include "wizard/stepactions.h"
#include "wizard/stepperbuttons.h"
#include "wizard/wizardstate.h"
#include "wizardpages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pemora {

UpdateWizard::UpdateWizard(QWidget *parent)
    : QWidget(parent), m_state(new WizardState(this)), m_stepRow(new StepRow(this)),
      m_pages(new QStackedWidget(this)), m_buttons(new ButtonRow(this)) {
    setObjectName(QStringLiteral("wizard"));
    m_state->setStepAction(runStepAction);
    // The pages have to come in the order of the step table: the stack and m_pageList are both
    // indexed by a step's position in it.
    m_pageList = buildStepPages(m_pages);
    for (WizardPage *page : std::as_const(m_pageList)) {
        m_pages->addWidget(page);
        connect(page, &WizardPage::detailsToggled, m_state, &WizardState::setShowDetails);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stepRow);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_buttons);

    connect(m_buttons->nextButton(), &QPushButton::clicked, this,
            [this] { press([this] { m_state->handleNext(); }); });
    connect(m_buttons->backButton(), &QPushButton::clicked, this,
            [this] { press([this] { m_state->handleBack(); }); });
    connect(m_buttons->finishButton(), &QPushButton::clicked, this,
            [this] { press([] { endApplication(0); }); });
    connect(m_state, &WizardState::rebuild, this, &UpdateWizard::rebuild);
    connect(m_state, &WizardState::unsupportedFirmwareVersion, this,
            [this] { UnsupportedVersionDialog::showOver(this); });

    // The widgets are filled once directly, without waiting for the state to signal.
    rebuild();
}

void UpdateWizard::rebuild() {
    // Read before the stack is switched below; afterwards a change of page could no longer be
    // told.
    const int previousIndex = m_pages->currentIndex();
    const int innerHeight = window()->height();
    m_stepRow->setCurrentStep(m_state->currentStep);
    for (WizardPage *page : std::as_const(m_pageList)) {
        page->setWindowInnerHeight(innerHeight);
        page->refresh(std::as_const(*m_state));
    }
    m_pages->setCurrentIndex(int(stepIndex(m_state->currentStep)));
    m_buttons->showElements(
        buildStepperButtons(m_state->currentStep, m_state->nextEnabled, m_state->backEnabled));
    guideTheFocus(m_pages->currentIndex() != previousIndex);
}

void UpdateWizard::guideTheFocus(bool pageChanged) {
    // While avrdude writes, the writing page offers no way on and none back.
    const bool writeRunning =
        m_state->currentStep == Step::Writing && !m_state->nextEnabled && !m_state->backEnabled;
    // True for one call only: the first that finds the write no longer running after a call that
    // saw it running. The flag is updated before the early return, so it also follows the state
    // while the view is hidden.
    const bool verdict = m_writeRunningShown && !writeRunning;
    m_writeRunningShown = writeRunning;
    // The rebuild in the constructor stops here because the view is not visible yet. m_focusGuided
    // then stays false, so the first visible rebuild moves the focus even though the page has not
    // changed.
    if (!isVisible() || !(pageChanged || verdict || !m_focusGuided))
        return;
    m_pageList.at(m_pages->currentIndex())->focusHeading();
    m_focusGuided = true;
}

void UpdateWizard::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || event->isAutoRepeat() || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The animated click emits the button's clicked signal, so a key press goes through press()
    // and its filter just like the mouse. With neither button available the event goes on to the
    // base class.
    for (QPushButton *button : {static_cast<QPushButton *>(m_buttons->nextButton()),
                                static_cast<QPushButton *>(m_buttons->finishButton())}) {
        if (button->isVisible() && button->isEnabled()) {
            button->animateClick();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// The page shown can lag behind the state until the next rebuild. If the state is already at index
// 2 while the stack still shows index 1, the press is dropped. The filter's timer starts only when
// the handler itself changed the step.
void UpdateWizard::press(const std::function<void()> &handle) {
    const Step before = m_state->currentStep;
    if (!m_pressFilter.accepts(shownStep(), before))
        return;
    runGuarded(handle);
    if (m_state->currentStep != before)
        m_pressFilter.pageChangedByPress();
}

Step UpdateWizard::shownStep() const {
    return stepTable().at(m_pages->currentIndex()).step;
}

void UpdateWizard::showEvent(QShowEvent *event) {
    // The content areas follow the height of the window, so watch the window this view ended up in.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
        // The height used so far may have come from another window, or from this view before it
        // was placed in one.
        m_state->requestRebuild();
    }
    QWidget::showEvent(event);
}

bool UpdateWizard::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        m_state->requestRebuild();
    // The resize is only observed, not consumed, so the window still handles it itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace pemora
