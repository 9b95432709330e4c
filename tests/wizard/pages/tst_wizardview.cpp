/*
 * Shows a real WizardView in a window and checks what a wizard state puts on screen and what
 * clicks and keys do to that state. Most tests follow one path: change the state through
 * flow().update(), wait in settle() for the refresh that redraws the page, then find widgets by
 * object name and inspect or press them. init() installs a step action that does nothing, so
 * moving between steps starts no real work unless a test installs runStepAction or calls the
 * writer itself. Window, wizard and shared-variables fixture are made anew for each test and data
 * row, and the wizard must go before the fixture.
 */
#include "common/appexit.h"
#include "common/sharedvariables.h"
#include "consolecapture.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "scriptfile.h"
#include "sharedvariables.h"
#include "taskoutcome.h"
#include "widgets/pageframe.h"
#include "widgets/toggleswitch.h"
#include "wizard/pages/wizardview.h"
#include "wizard/steps.h"
#include "wizard/wizardflow.h"
#include "workdirectory.h"
#include "write/firmwarewriter.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <sys/stat.h>

using namespace pemora;

// Qt Test runs init() and cleanup() around each test function and each row of its data, so a row
// can change the wizard state freely without affecting the next one.
class TestWizardView : public QObject {
    Q_OBJECT

private:
    // Usable from init() to cleanup() only, since m_wizard belongs to the window that cleanup()
    // destroys.
    WizardFlow &flow() { return m_wizard->flow(); }
    const WizardState &state() { return flow().state(); }
    // Changes the state; the widgets follow with the next refresh, so a test calls settle() before
    // it looks at them.
    void update(const std::function<void(WizardState &)> &changes) { flow().update(changes); }

    // avrdude has ended with exitCode: the writing page's variant follows it.
    static WriteOutcome avrdudeExited(int exitCode) {
        // Sets just the ending and the exit status; the other fields keep their defaults. Status 0
        // gives the page of a finished write, from which next leads to the end page.
        WriteOutcome outcome;
        outcome.ending = WriteOutcome::Ending::AvrdudeExited;
        outcome.exitStatus = exitCode;
        return outcome;
    }

    // Searches the whole window, hidden widgets included, and gives null if no button has that
    // name. A button that is found may therefore still be invisible, which is why tests check
    // isVisible() separately.
    QAbstractButton *button(const char *name) {
        return m_window->findChild<QAbstractButton *>(QLatin1String(name));
    }

    // Pages that were built earlier stay in the wizard beside the current one and reuse object
    // names such as "indicator". A lookup that means the page on screen has to start here and not
    // at m_wizard.
    QWidget *currentPage() { return m_wizard->findChild<QStackedLayout *>()->currentWidget(); }

    // Clicks the way a user can: the button must be there, visible and enabled. A failed check
    // returns from this helper alone; the calling test goes on but is reported as failed.
    void press(const char *name) {
        QAbstractButton *target = button(name);
        QVERIFY(target && target->isVisible() && target->isEnabled());
        // Before its first layout a button has an empty size and the click would have no spot to
        // hit. After a page change the wizard is settling() for a while, and a click in that time
        // does not count as a press.
        QTRY_VERIFY(!target->size().isEmpty() && !m_wizard->settling());
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // Waits for the refresh that shows the state as it is now.
    void settle() {
        // The spy is connected before the refresh is requested, and wait() counts only signals
        // that arrive while it runs. This relies on changed() coming from the event loop and not
        // from inside requestRefresh().
        QSignalSpy rebuilt(&flow(), &WizardFlow::changed);
        flow().requestRefresh();
        QVERIFY(rebuilt.wait());
        // Delivers the layout and show events the redraw has posted, so sizes and visibility are
        // current when the test reads them.
        QCoreApplication::processEvents();
    }

    // Two clicks on the same button, both queued before the event loop can redraw the page
    // after the first: the way a quick double click reaches the program.
    void doubleClickBeforeTheRedraw(const char *name) {
        // Looked up once, so both clicks go to this very button even if the first one changes the
        // page. The button is also the context of the queued calls: they are dropped if it is
        // destroyed first.
        QAbstractButton *target = button(name);
        QTRY_VERIFY(!target->size().isEmpty());
        for (int click = 0; click < 2; ++click)
            QMetaObject::invokeMethod(
                target, [target] { QTest::mouseClick(target, Qt::LeftButton); },
                Qt::QueuedConnection);
        // Runs the event loop, which delivers the two queued clicks and then the refresh.
        settle();
    }

    QString headerTitle() { return currentPage()->findChild<QLabel *>("headerTitle")->text(); }

private Q_SLOTS:
    // The order matters: the fixture has to exist before the wizard is built, and the step action
    // is replaced before a test can move to another step.
    void init() {
        m_shared = std::make_unique<test::SharedVariablesFixture>();
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(900, 750);
        // The window owns the wizard; m_wizard is a plain pointer into it.
        m_wizard = new WizardView(m_window.get());
        m_window->setCentralWidget(m_wizard);
        flow().setStepAction([](WizardFlow &, Step) {});
        m_window->show();
        // Clicks and focus need a window that is really on screen. settle() then completes the
        // first redraw, so tests start with the introduction page laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        settle();
    }
    // Destroys the window, and the wizard with it, while the fixture still exists. m_wizard
    // dangles until the next init().
    void cleanup() {
        m_window.reset();
        m_shared.reset();
    }

    // There are six markers, 0 to 5, and on the first page marker 0 alone is active.
    void freshStartShowsTheFirstStep() {
        QCOMPARE(headerTitle(), QStringLiteral("はじめに"));
        QVERIFY(m_wizard->findChild<QWidget *>("stepMarker0")->property("active").toBool());
        for (int i = 1; i < 6; ++i)
            QVERIFY(!m_wizard->findChild<QWidget *>(QStringLiteral("stepMarker%1").arg(i))
                         ->property("active")
                         .toBool());
        // The start pays for the first page alone: the others are built when first shown.
        const auto rings = m_wizard->findChildren<QWidget *>("indicator");
        QCOMPARE(rings.size(), 1);
        for (QWidget *ring : rings)
            QCOMPARE(ring->property("drawnFraction").toDouble(), 0.1);
        QVERIFY(button("nextButton")->isEnabled());
        QVERIFY(!button("backButton")->isVisible());
    }

    // The step action does nothing and the test sets no device port, so the fourth page comes up
    // with its failure title. Markers stay active once passed: at step 2 the markers 0, 1 and 2
    // are lit and 3 to 5 are not. Back from the failed detection leads to the introduction, not to
    // the connection page before it.
    void nextWalksThroughThePagesAndBackReturnsToTheFirst() {
        const QStringList titles = {"はじめに", "準備", "接続", "検出失敗"};
        for (int step = 0; step < titles.size(); ++step) {
            QCOMPARE(headerTitle(), titles.at(step));
            for (int i = 0; i < 6; ++i)
                QCOMPARE(m_wizard->findChild<QWidget *>(QStringLiteral("stepMarker%1").arg(i))
                             ->property("active")
                             .toBool(),
                         i <= step);
            if (step + 1 < titles.size()) {
                press("nextButton");
                settle();
            }
        }
        press("backButton");
        settle();
        QCOMPARE(state().currentStep, Step::Introduction);
        QCOMPARE(headerTitle(), QStringLiteral("はじめに"));
    }

    // On the writing page the two buttons are disabled, not hidden: neither works during a write,
    // next alone after a good one, back alone after a failed one.
    void writingPageButtonsFollowTheState_data() {
        QTest::addColumn<bool>("nextEnabled");
        QTest::addColumn<bool>("backEnabled");
        QTest::newRow("while writing") << false << false;
        QTest::newRow("written") << true << false;
        QTest::newRow("failed") << false << true;
    }
    void writingPageButtonsFollowTheState() {
        QFETCH(bool, nextEnabled);
        QFETCH(bool, backEnabled);
        update([&](WizardState &state) {
            state.currentStep = Step::Writing;
            state.nextEnabled = nextEnabled;
            state.backEnabled = backEnabled;
        });
        settle();
        QVERIFY(button("nextButton")->isVisible());
        QVERIFY(button("backButton")->isVisible());
        QCOMPARE(button("nextButton")->isEnabled(), nextEnabled);
        QCOMPARE(button("backButton")->isEnabled(), backEnabled);
        QVERIFY(!button("finishButton")->isVisible());
    }

    // The handler records the status in place of ending the process, which would take the test
    // program with it.
    void finishEndsTheApplicationWithStatusZero() {
        QList<int> statuses;
        const ExitHandler previous = setExitHandler([&](int status) { statuses.append(status); });
        update([&](WizardState &state) { state.currentStep = Step::End; });
        settle();
        QVERIFY(!button("nextButton")->isVisible());
        QVERIFY(!button("backButton")->isVisible());
        press("finishButton");
        // Put back before the comparison: a failed QCOMPARE returns at once, and the handler
        // refers to the local list.
        setExitHandler(previous);
        QCOMPARE(statuses, QList<int>{0});
    }

    // A ratio outside 0 to 1 is drawn at the nearer end, 1.3 as 1.0 and -0.2 as 0.0, while 0.57
    // passes unchanged. QCOMPARE allows doubles a small relative difference, which leaves none
    // around zero, so the lower end must be exactly 0.0.
    void ringClampsTheRatio_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("drawn");
        QTest::newRow("above one") << 1.3 << 1.0;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("below zero") << -0.2 << 0.0;
        QTest::newRow("during a write") << 0.57 << 0.57;
    }
    void ringClampsTheRatio() {
        QFETCH(double, ratio);
        QFETCH(double, drawn);
        update([&](WizardState &state) { state.progressRatio = ratio; });
        settle();
        QWidget *ring = currentPage()->findChild<QWidget *>("indicator");
        QCOMPARE(ring->property("drawnFraction").toDouble(), drawn);
        // Zero and negative ratios give an empty ring, not one that shows progress of unknown
        // length.
        QVERIFY(!ring->property("indeterminate").toBool());
    }

    // The area takes 60 percent of the window height: 750 gives 450, and after the resize 1000
    // gives 600. The new height arrives through layout events, hence the repeated comparison.
    void contentAreaFollowsTheWindowHeight() {
        auto *area = currentPage()->findChild<QScrollArea *>("contentArea");
        QCOMPARE(area->height(), int(m_window->height() * 0.6));
        m_window->resize(900, 1000);
        QTRY_COMPARE(area->height(), 600);
    }

    // The writer's log behind the switch, as a write fills it; a failed write keeps the box
    // visible and shrinks it.
    void detailsSwitchShowsTheWritersLog() {
        const test::WorkDirectory work;
        QVERIFY(test::WorkDirectory::writePayload(avrdudeConfAssetName, "# configuration\n"));
        QVERIFY(test::WorkDirectory::writePayload(firmwareAssetName, ":00000001FF\n"));
        const QString gate = test::WorkDirectory::avrdudeFolder() + QStringLiteral("gate");
        // Opening a FIFO for reading blocks until it is also opened for writing. The script
        // therefore prints its first line and stops at the read, which holds the write in progress
        // while the page is examined.
        QCOMPARE(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        QVERIFY(test::writeScript(test::WorkDirectory::avrdudeFolder() + QStringLiteral("avrdude"),
                                  "printf 'avrdude: Version 7.1\\n' >&2\n"
                                  "read line < gate\n"
                                  "printf 'Writing | ####' >&2\nexit 1\n",
                                  false));
        update([](WizardState &state) {
            state.currentStep = Step::Writing;
            state.nextEnabled = state.backEnabled = false;
        });
        // The coroutine runs at once up to its first wait. The task is kept so that its end can be
        // awaited below.
        QCoro::Task<WriteOutcome> write = flow().writer().write(QStringLiteral("/dev/ttyACM0"));
        // From here on the script waits at the gate, so the log stays the same until the test
        // opens it.
        QTRY_COMPARE(flow().writer().log().text(), QStringLiteral("avrdude: Version 7.1\n"));
        settle();
        // The writing page has a normal and a failure variant, each with its own "logView"; the
        // lookup has to go through the variant.
        QWidget *normal = currentPage()->findChild<QWidget *>("writingNormal");
        auto *toggle = normal->findChild<ToggleSwitch *>("detailsSwitch");
        auto *log = normal->findChild<QPlainTextEdit *>("logView");
        QVERIFY(toggle->isVisible());
        QVERIFY(!log->isVisible());

        QTest::mouseClick(toggle, Qt::LeftButton);
        // The click changes the state at once, but the log box appears only with the refresh.
        QVERIFY(state().showDetails);
        settle();
        QVERIFY(log->isVisible());
        QCOMPARE(log->size(), QSize(800, 270));
        QCOMPARE(log->toPlainText(), flow().writer().log().text());

        // Opening the writing end and sending one line lets the script go on: it prints its
        // progress mark and exits with 1.
        QFile opened(gate);
        QVERIFY(opened.open(QIODevice::WriteOnly));
        opened.write("go\n");
        opened.close();
        // The outcome is set when the write has ended, after which the page can switch to its
        // failure variant.
        QTRY_VERIFY(state().writeOutcome.has_value());
        settle();
        auto *failureLog = currentPage()
                               ->findChild<QWidget *>("writingFailure")
                               ->findChild<QPlainTextEdit *>("logView");
        QVERIFY(failureLog->isVisible());
        QCOMPARE(failureLog->height(), 200);
        QCOMPARE(failureLog->toPlainText(), flow().writer().log().text());
        QVERIFY(
            failureLog->toPlainText().endsWith(QStringLiteral("Writing | ####\nReturn Code:1")));
        QCOMPARE(headerTitle(), QStringLiteral("書き込み失敗"));
        // An avrdude that fails is an outcome of the write, not an exception, so the task ends
        // without an error.
        QCOMPARE(test::runToEnd(std::move(write)).error, QString());
    }

    void controlsCarryTheirVisibleTextAsAccessibleName() {
        update([&](WizardState &state) { state.currentStep = Step::Writing; });
        settle();
        // Asks Qt's accessibility layer, as a screen reader does, and not the widget's own
        // properties.
        auto nameOf = [](QObject *object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
        };
        QCOMPARE(nameOf(button("nextButton")), QStringLiteral("次へ"));
        QCOMPARE(nameOf(button("backButton")), QStringLiteral("戻る"));
        QCOMPARE(nameOf(currentPage()->findChild<ToggleSwitch *>("detailsSwitch")),
                 QStringLiteral("詳細表示"));
        QCOMPARE(nameOf(currentPage()->findChild<QWidget *>("indicator")),
                 QStringLiteral("Linear progress indicator"));
        update([&](WizardState &state) { state.currentStep = Step::Introduction; });
        settle();
        QVERIFY(nameOf(currentPage()->findChild<QWidget *>("fittedText"))
                    .startsWith(QStringLiteral("Pemora01 FirmwareUpdaterは")));
    }

    // Screen readers skip what they take for filler: the painted text must read as text and
    // the pictures as graphics, each with its words.
    void paintedTextAndPicturesHaveRolesScreenReadersKnow() {
        auto interfaceOf = [](QObject *object) {
            return QAccessible::queryAccessibleInterface(object);
        };
        QAccessibleInterface *text = interfaceOf(currentPage()->findChild<QWidget *>("fittedText"));
        QCOMPARE(text->role(), QAccessible::StaticText);
        QVERIFY(
            text->text(QAccessible::Name).contains(QStringLiteral("手順に従って進めてください。")));

        // A page is built when the wizard first comes to it: the last page with a picture
        // brings the ones before it.
        update([&](WizardState &state) { state.currentStep = Step::Connection; });
        settle();
        int pictures = 0;
        for (QWidget *page : m_wizard->findChildren<QWidget *>()) {
            // inherits() compares class names as text, namespace included. After a rename nothing
            // would match, and the count at the end would catch it.
            if (!page->inherits("pemora::PictureArea"))
                continue;
            ++pictures;
            QAccessibleInterface *picture = interfaceOf(page);
            QCOMPARE(picture->role(), QAccessible::Graphic);
            QVERIFY(!picture->text(QAccessible::Name).isEmpty());
        }
        // Without this count the loop would also pass if it found no pictures at all.
        QCOMPARE(pictures, 4);
    }

    void doubleClickOnTheDetectionPageStopsAtTheWritingPage() {
        const test::WorkDirectory work; // nothing staged: the write ends early, sending back
        // The real action, so that reaching the writing page starts a write.
        flow().setStepAction(runStepAction);
        update([&](WizardState &state) {
            state.currentStep = Step::Detection;
            state.portsBefore = {QStringLiteral("/dev/ttyS0")};
            state.portsAfter = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyACM0")};
            state.devicePort = QStringLiteral("/dev/ttyACM0");
        });
        settle();

        ConsoleCapture console;
        doubleClickBeforeTheRedraw("nextButton");
        // Back becomes available when the write has ended without success. Waiting for it makes
        // sure the write has had its effect before the step is checked.
        QTRY_VERIFY(state().backEnabled);

        QCOMPARE(state().currentStep, Step::Writing);
        // One line for two clicks: the second was not handled as a press on the writing page.
        QCOMPARE(console.text().count(QStringLiteral("Continue button clicked")), 1);
    }

    void doubleClickAfterASuccessfulWriteEndsOnTheEndPage() {
        update([&](WizardState &state) {
            state.currentStep = Step::Writing;
            state.nextEnabled = true;
            state.backEnabled = false;
            state.writeOutcome = avrdudeExited(0);
        });
        settle();

        ConsoleCapture console;
        doubleClickBeforeTheRedraw("nextButton");

        // The console line carries the index of the step that was left, 4 for the writing step. A
        // second line would mean that both clicks were handled.
        QCOMPARE(state().currentStep, Step::End);
        // Qt Test's own lines share the console; only the program's count here.
        QCOMPARE(console.lines().filter(QRegularExpression(QStringLiteral("^DEBUG: "))),
                 QStringList{QStringLiteral("DEBUG: Continue button clicked. State:4")});
        QVERIFY(button("finishButton")->isVisible());
    }

    // A double click on "次へ" as a hand makes it: the page changes after the first click, and the
    // second lands on the same spot of the new page, where the next button is again. It acts on
    // one page only, also where the next page's button there is "終了".
    void doubleClickActsOnOnePage_data() {
        // buttonThere is the button found at the clicked spot once the page has changed: next
        // again in the first three rows, finish in the last.
        QTest::addColumn<Step>("from");
        QTest::addColumn<Step>("to");
        QTest::addColumn<QString>("buttonThere");
        QTest::newRow("はじめに") << Step::Introduction << Step::Preparation << "nextButton";
        QTest::newRow("準備") << Step::Preparation << Step::Connection << "nextButton";
        QTest::newRow("接続, device found") << Step::Connection << Step::Detection << "nextButton";
        QTest::newRow("書き込み完了") << Step::Writing << Step::End << "finishButton";
    }
    void doubleClickActsOnOnePage() {
        QFETCH(Step, from);
        QFETCH(Step, to);
        QFETCH(QString, buttonThere);
        // Stays empty until the exit handler runs, which tells "no exit" from an exit with status
        // 0.
        std::optional<int> exitStatus;
        const ExitHandler previousExit =
            setExitHandler([&exitStatus](int status) { exitStatus = status; });
        // Restores the handler on each way out, a failed check included, before the local
        // variables it refers to are gone.
        const auto restoreExit = qScopeGuard([&previousExit] { setExitHandler(previousExit); });
        update([&](WizardState &state) {
            state.currentStep = from;
            state.portsBefore = {QStringLiteral("/dev/ttyS0")};
            state.portsAfter = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyACM0")};
            state.writeOutcome = avrdudeExited(0);
        });
        settle();
        QAbstractButton *next = button("nextButton");
        QTRY_VERIFY(!next->size().isEmpty());
        // In window coordinates, since the clicks go to the window and Qt passes them to whatever
        // widget is there at that moment. Clicking the button object itself would miss the change
        // of page.
        const QPoint spot = next->mapTo(m_window.get(), next->rect().center());

        QStringList printed;
        QWidget *underSecondClick = nullptr;
        {
            ConsoleCapture console;
            QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, spot);
            // The next page is up, its own button under the pointer, before the second click.
            QTest::qWait(120);
            // Noted before the second click, because that click could change the page again.
            underSecondClick = m_window->childAt(spot);
            QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, spot);
            settle();
            printed = console.lines().filter(QRegularExpression(QStringLiteral("^DEBUG: ")));
        }

        // Proves that the second click hit a live button. Had it landed on an empty spot, the
        // checks below would pass without showing anything.
        QCOMPARE(underSecondClick, button(qPrintable(buttonThere)));
        QCOMPARE(state().currentStep, to);
        QCOMPARE(printed, QStringList{QStringLiteral("DEBUG: Continue button clicked. State:") +
                                      QString::number(stepIndex(from))});
        QVERIFY(!exitStatus);
        // A press once the double click is over acts as any other.
        QTRY_VERIFY(!m_wizard->settling());
        // The third click counts. In the first row it leads from the preparation to the connection
        // page; in the last it presses finish, where -1 stands for a handler that was not called.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, spot);
        if (to == Step::End)
            QCOMPARE(exitStatus.value_or(-1), 0);
        else
            QCOMPARE(state().currentStep, stepAfter(to));
    }

    // Both buttons are enabled because Tab skips disabled widgets. The expected order is switch,
    // back, next.
    void tabFollowsTheVisualOrder() {
        update([&](WizardState &state) {
            state.currentStep = Step::Writing;
            state.nextEnabled = true;
            state.backEnabled = true;
        });
        settle();
        auto *toggle = currentPage()->findChild<ToggleSwitch *>("detailsSwitch");
        toggle->setFocus();
        QTRY_VERIFY(toggle->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button("backButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button("nextButton"));
    }

    void enterAndSpacePressTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    // The key goes to the button itself; enterKeysPressNext() covers the case where the focus is
    // elsewhere on the page.
    void enterAndSpacePressTheFocusedButton() {
        QFETCH(int, key);
        button("nextButton")->setFocus();
        QTRY_VERIFY(button("nextButton")->hasFocus());
        QTest::keyClick(button("nextButton"), Qt::Key(key));
        QTRY_COMPARE(state().currentStep, Step::Preparation);
    }

    // Return, Enter and the keypad's Enter (which carries the keypad modifier) on the page press
    // "次へ".
    void enterKeysPressNext_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers();
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void enterKeysPressNext() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        settle();
        // Puts the focus on the heading, so the key reaches next through the page and not through
        // a focused button.
        qobject_cast<PageFrame *>(currentPage())->focusHeading();
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QTRY_COMPARE(state().currentStep, Step::Preparation);
    }

private:
    // Members are destroyed in reverse order, so the window goes before the fixture here too, as
    // in cleanup().
    std::unique_ptr<test::SharedVariablesFixture> m_shared;
    std::unique_ptr<QMainWindow> m_window;
    WizardView *m_wizard = nullptr;
};

// A class with Q_OBJECT in a .cpp file needs the generated .moc included after its definition.
QTEST_MAIN(TestWizardView)
#include "tst_wizardview.moc"
