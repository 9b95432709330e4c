/*
 * Measures the wizard's layout without a device: each data row gets a fresh window holding an
 * AppFrame, is resized, and has a made-up WizardState written into the flow. The page is then
 * rebuilt from that state, and the rectangles of its widgets are compared in window coordinates.
 * The order matters: the size must have settled and the refresh must have come through before
 * anything is measured.
 */
#include "app/appframe.h"
#include "rectdescription.h"
#include "sharedvariables.h"
#include "widgets/pageframe.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>

using namespace pemora;
using pemora::test::described;

namespace {

// The data rows fill this by position, so the order of the fields counts: {Step::Writing, true,
// false, true} is a device found, no failure, details shown.
struct PageCase {
    Step step;
    bool deviceFound = true;
    bool writeFailed = false;
    bool details = false;
};

} // namespace

// Lets a PageCase travel through a QTest data column; the macro has to stand at global scope,
// outside the namespace above.
Q_DECLARE_METATYPE(PageCase)

// Every page, both variants of detection and writing, in the window a netbook leaves (800×560)
// and in the one the program opens on a desktop (900×750): the step row, the page's header, its
// content and the buttons under it lie in the window, one under the other, and the content
// keeps a usable height, scrolling what does not fit.
class TestSmallWindow : public QObject {
    Q_OBJECT

private:
    WizardFlow &flow() { return m_frame->view()->flow(); }
    // Looked up anew at each call, since the current page changes with the step. Searches that
    // start here leave out the stack's other pages.
    QWidget *shownPage() { return m_frame->view()->findChild<QStackedLayout *>()->currentWidget(); }

    // Where a widget lies in the window.
    QRect placeOf(const QWidget *widget) {
        return QRect(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
    }

    void expectInWindow(const QWidget *widget) {
        QVERIFY2(m_window->rect().contains(placeOf(widget)),
                 qPrintable(QStringLiteral("%1 %2 in a window of %3×%4")
                                .arg(widget->objectName(), described(placeOf(widget)))
                                .arg(m_window->width())
                                .arg(m_window->height())));
    }

    // Puts the flow into the state of the case and returns once the page has been rebuilt from it.
    void show(const PageCase &page) {
        flow().update([&page](WizardState &state) {
            state.currentStep = page.step;
            state.portsBefore = {QStringLiteral("/dev/ttyS0")};
            state.portsAfter = state.portsBefore;
            // The two detection cases differ only here: a port in the second list that the first
            // lacks is the device found, while equal lists mean none.
            if (page.deviceFound)
                state.portsAfter.append(QStringLiteral("/dev/ttyACM0"));
            state.writeOutcome.reset();
            if (page.writeFailed) {
                WriteOutcome failed;
                failed.ending = WriteOutcome::Ending::AvrdudeExited;
                failed.exitStatus = 1;
                state.writeOutcome = failed;
            }
            state.showDetails = page.details;
        });
        // Created after the update and before the request. The wait counts only signals that
        // arrive while it runs, so it relies on the refresh being announced from the event loop.
        QSignalSpy rebuilt(&flow(), &WizardFlow::changed);
        flow().requestRefresh();
        QVERIFY(rebuilt.wait());
        // Lets layout work still queued after the rebuild finish before positions are read.
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init() {
        m_shared = std::make_unique<test::SharedVariablesFixture>();
        m_window = std::make_unique<QMainWindow>();
        m_frame = new AppFrame(m_window.get());
        // The window owns the frame from here on, so m_frame is valid only until cleanup destroys
        // the window.
        m_window->setCentralWidget(m_frame);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() {
        // The reverse of the order in init: the window and its widgets go while the shared
        // variables still exist.
        m_window.reset();
        m_shared.reset();
    }

    void everyPageStaysWhole_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<PageCase>("page");
        const QList<std::pair<QString, PageCase>> pages = {
            {QStringLiteral("はじめに"), {Step::Introduction}},
            {QStringLiteral("準備"), {Step::Preparation}},
            {QStringLiteral("接続"), {Step::Connection}},
            {QStringLiteral("検出成功"), {Step::Detection}},
            {QStringLiteral("検出失敗"), {Step::Detection, false}},
            {QStringLiteral("書き込み中, details"), {Step::Writing, true, false, true}},
            {QStringLiteral("書き込み失敗, details"), {Step::Writing, true, true, true}},
            {QStringLiteral("完了"), {Step::End}},
        };
        // Two sizes times eight pages give sixteen rows, named like "800x560 準備".
        for (const QSize window : {QSize(800, 560), QSize(900, 750)})
            for (const auto &[name, page] : pages)
                QTest::addRow("%dx%d %s", window.width(), window.height(), qPrintable(name))
                    << window << page;
    }
    void everyPageStaysWhole() {
        QFETCH(QSize, window);
        QFETCH(PageCase, page);
        m_window->resize(window);
        QTRY_COMPARE(m_window->size(), window);
        show(page);
        // Holds only if the minimum fits both ways: a hint of 820×500 bounded to 800×560 becomes
        // 800×500 and differs.
        QCOMPARE(m_frame->minimumSizeHint().boundedTo(window), m_frame->minimumSizeHint());

        const QWidget *stepRow = m_window->findChild<QWidget *>(QStringLiteral("stepRow"));
        const QWidget *header = shownPage()->findChild<QWidget *>(QStringLiteral("contentHeader"));
        const QWidget *content =
            shownPage()->findChild<QScrollArea *>(QStringLiteral("contentArea"));
        expectInWindow(stepRow);
        expectInWindow(header);
        // QRect::bottom() is the last row inside, so widgets that touch still pass: one ending at
        // 99 and the next starting at 100.
        QVERIFY(placeOf(stepRow).bottom() < placeOf(header).top());
        int contentBottom = placeOf(header).bottom();
        if (content) {
            expectInWindow(content);
            QVERIFY(placeOf(header).bottom() < placeOf(content).top());
            // Its share of the window where there is room for it, and a usable height where not.
            QVERIFY(content->height() <= int(window.height() * PageFrame::contentHeightShare));
            QVERIFY2(content->height() >= 240, qPrintable(QString::number(content->height())));
            contentBottom = placeOf(content).bottom();
        }
        if (window == QSize(900, 750) && content)
            QCOMPARE(content->height(), 450);
        // Buttons of hidden pages are children of the window too, hence the visibility check.
        for (auto *button : m_window->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || !button->inherits("pemora::StepButton"))
                continue;
            expectInWindow(button);
            QVERIFY(contentBottom < placeOf(button).top());
        }
        // The log box keeps its height and is no wider than the page.
        if (page.details) {
            // A page may hold more than one text box; the visible one is measured.
            const QPlainTextEdit *log = nullptr;
            for (const auto *shown : shownPage()->findChildren<QPlainTextEdit *>())
                if (shown->isVisible())
                    log = shown;
            QVERIFY(log);
            QCOMPARE(log->height(), page.writeFailed ? 200 : 270);
            QVERIFY(placeOf(log).right() <= placeOf(content).right());
            QVERIFY(log->width() <= 800);
        }
    }

private:
    std::unique_ptr<test::SharedVariablesFixture> m_shared;
    std::unique_ptr<QMainWindow> m_window;
    AppFrame *m_frame = nullptr;
};

QTEST_MAIN(TestSmallWindow)
#include "tst_smallwindow.moc"
