#include "wizardview.h"

#include "buttonrow.h"
#include "common/appexit.h"
#include "common/console.h"
#include "common/tasks.h"
#include "common/userfolders.h"
#include "report/writereport.h"
#include "steprow.h"
#include "versiondialog.h"
#include "wizard/buttonlayout.h"
#include "wizard/wizardflow.h"
#include "wizardpages.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace pemora {

namespace {

// In the desktop's file manager, which shows the user the report to send.
void openFolderOf(const QString &file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        debugLine(QStringLiteral("Cannot open the folder ") + withHomeAsTilde(folder));
}

} // namespace

WizardView::WizardView(QWidget *parent)
    : QWidget(parent), m_flow(new WizardFlow(this)), m_stepRow(new StepRow(this)),
      m_pages(new QStackedLayout), m_buttons(new ButtonRow(this)) {
    setObjectName(QStringLiteral("wizardView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stepRow);
    layout->addLayout(m_pages, 1);
    layout->addWidget(m_buttons);

    connect(m_buttons->nextButton(), &QPushButton::clicked, this,
            [this] { press([this] { m_flow->handleNext(); }); });
    connect(m_buttons->backButton(), &QPushButton::clicked, this,
            [this] { press([this] { m_flow->handleBack(); }); });
    connect(m_buttons->finishButton(), &QPushButton::clicked, this,
            [this] { press([] { endApplication(0); }); });
    connect(m_flow, &WizardFlow::changed, this, &WizardView::refresh);
    connect(m_flow, &WizardFlow::unsupportedFirmwareVersion, this,
            [this] { UnsupportedVersionDialog::showOver(this); });

    refresh();
}

void WizardView::buildPagesUpTo(int index) {
    while (m_pageList.size() <= index) {
        WizardPage *page = buildStepPage(stepTable().at(m_pageList.size()).step, this);
        m_pageList.append(page);
        m_pages->addWidget(page);
        connect(page, &WizardPage::detailsToggled, m_flow, &WizardFlow::setShowDetails);
        connect(page, &WizardPage::reportFolderRequested, this,
                [this] { openFolderOf(m_flow->state().reportPath); });
    }
}

void WizardView::refresh() {
    const WizardState &state = m_flow->state();
    const int index = int(stepIndex(state.currentStep));
    buildPagesUpTo(index);
    const int previousIndex = m_pages->currentIndex();
    const int innerHeight = window()->height();
    m_stepRow->setCurrentStep(state.currentStep);
    for (WizardPage *page : std::as_const(m_pageList)) {
        page->setWindowInnerHeight(innerHeight);
        page->refresh(std::as_const(*m_flow));
    }
    const bool pageChanged = index != previousIndex;
    if (pageChanged)
        leaveShownPage();
    m_pages->setCurrentIndex(index);
    m_buttons->showElements(buttonRowFor(state));
    if (pageChanged && m_pressStillGoing)
        m_pressFilter.pageChangedByPress();
    m_pressStillGoing = m_pressStillGoing && state.deviceSearch == DeviceSearch::Looking;
    // A page that has just come up is read out whole when its heading takes the focus; on the
    // page that stays, what changed is announced.
    for (WizardPage *page : std::as_const(m_pageList))
        page->updateReading(!pageChanged && page->isVisible());
    guideFocus(pageChanged);
}

void WizardView::leaveShownPage() {
    QWidget *focus = QApplication::focusWidget();
    QWidget *shown = m_pages->currentWidget();
    if (focus && shown && shown->isAncestorOf(focus))
        focus->clearFocus();
}

void WizardView::guideFocus(bool pageChanged) {
    if (!isVisible() || !(pageChanged || !m_focusGuided))
        return;
    m_pageList.at(m_pages->currentIndex())->focusHeading();
    m_focusGuided = true;
}

void WizardView::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter comes marked with the keypad modifier; it is still a plain Enter.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A screen reader's desktop layout asks "where am I" with the keypad's Enter, and the key
    // still reaches the window when the reader is slow to claim it: it must not press "次へ".
    const bool screenReaderKey = keypad && QAccessible::isActive();
    if (!enter || event->isAutoRepeat() || !plain || screenReaderKey) {
        QWidget::keyPressEvent(event);
        return;
    }
    for (QPushButton *button : {static_cast<QPushButton *>(m_buttons->nextButton()),
                                static_cast<QPushButton *>(m_buttons->finishButton())}) {
        if (button->isVisible() && button->isEnabled()) {
            button->animateClick();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void WizardView::press(const std::function<void()> &handle) {
    const Step before = m_flow->state().currentStep;
    if (!m_pressFilter.accepts(shownStep(), before))
        return;
    runGuarded(handle);
    if (m_flow->state().currentStep != before)
        m_pressFilter.pageChangedByPress();
    // The second click of a double click must not land on the page that the search brings up.
    m_pressStillGoing = m_flow->state().deviceSearch == DeviceSearch::Looking;
}

Step WizardView::shownStep() const {
    return stepTable().at(m_pages->currentIndex()).step;
}

void WizardView::showEvent(QShowEvent *event) {
    // The content areas follow the height of the window, so watch the window this view ended up in.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
        m_flow->requestRefresh();
    }
    QWidget::showEvent(event);
    // The first heading takes the focus before the window can become active: a window activated
    // before the event loop turns would otherwise give it to the first control in the tab chain,
    // and a screen reader would begin there instead of where the user is.
    if (!m_focusGuided)
        guideFocus(false);
}

bool WizardView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        m_flow->requestRefresh();
    return QWidget::eventFilter(watched, event);
}

} // namespace pemora
