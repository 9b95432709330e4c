#include "app/appframe.h"
#include "fakeports.h"
#include "programfixture.h"
#include "simdevice.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardstate.h"
#include "wizarddriver.h"
#include "writingtexts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>

using namespace pemora;
using sim::SimDevice;

namespace {

struct Spoken {
    QAccessible::Role role;
    QString name;
    QString description;

    friend bool operator==(const Spoken &, const Spoken &) = default;
};

// What a screen reader says of an object: its role, its name and its description.
Spoken spokenOf(QObject *object) {
    QAccessibleInterface *accessible =
        object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    if (!accessible)
        return {QAccessible::NoRole, QStringLiteral("<nothing>"), QString()};
    return {accessible->role(), accessible->text(QAccessible::Name),
            accessible->text(QAccessible::Description)};
}

char *toString(const Spoken &spoken) {
    return QTest::toString(
        QStringLiteral("role 0x%1, name \"%2\", description \"%3\"")
            .arg(QString::number(spoken.role, 16), spoken.name, spoken.description));
}

Spoken heading(const QString &name, const QString &description = QString()) {
    return {QAccessible::Heading, name, description};
}

} // namespace

// The wizard with the keyboard and a screen reader: every page change puts the focus on the new
// page's heading, which names the step and the page, the write's verdict is announced where the
// user is, and Return presses "次へ" wherever it is enabled.
class TestAccessibility : public QObject {
    Q_OBJECT

private:
    QAbstractButton *button(const char *name) { return m_program->driver().button(name); }
    QString shownTitle() { return m_program->driver().shownTitle(); }
    WizardView *view() { return m_program->window().findChild<WizardView *>(); }

    Spoken focused() { return spokenOf(QApplication::focusWidget()); }

    // The widgets of the window that the keyboard can reach and that have no name to be read.
    QStringList unnamedFocusable() {
        QStringList unnamed;
        for (QWidget *widget : m_program->window().findChildren<QWidget *>()) {
            if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus))
                continue;
            if (spokenOf(widget).name.trimmed().isEmpty())
                unnamed.append(QString::fromLatin1(widget->metaObject()->className()) + u'#' +
                               widget->objectName());
        }
        return unnamed;
    }

    // A page change or a verdict has been announced: the heading has newly taken the focus,
    // which is what a screen reader reads out.
    void expectHeading(const Spoken &expected) {
        QTRY_VERIFY(!m_focusArrivals.isEmpty() && m_focusArrivals.last());
        QTRY_COMPARE(spokenOf(m_focusArrivals.last()), expected);
        QCOMPARE(focused(), expected);
        QCOMPARE(unnamedFocusable(), QStringList());
        m_focusArrivals.clear();
    }

    // Presses a button as assistive technology does, through its press action.
    void pressByAccessibility(const char *name) {
        QAbstractButton *target = button(name);
        QTRY_VERIFY(target->isVisible() && target->isEnabled() && !view()->settling());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(target);
        QVERIFY(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    // A key on whatever has the focus, once the page is past a double click.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTRY_VERIFY(!view()->settling());
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, key, modifiers);
    }

    // Shows the simulated device as a new port, as plugging it in does.
    void plugIn(SimDevice &device) {
        QVERIFY2(device.start(), qPrintable(device.errorString()));
        const QProcessEnvironment environment = device.avrdudeEnvironment();
        for (const char *name : {"LD_PRELOAD", "PTYSHIM_UNPLUG_MARKER"})
            qputenv(name, environment.value(QLatin1String(name)).toUtf8());
        m_program->ports().setPorts({QStringLiteral("/dev/ttyS0"), device.portPath()});
    }

private Q_SLOTS:
    void initTestCase() {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now)
                m_focusArrivals.append(now);
        });
    }

    void init() {
        m_focusArrivals.clear();
        m_program = std::make_unique<ProgramFixture>();
        m_program->ports().setPorts({QStringLiteral("/dev/ttyS0")});
        QVERIFY(m_program->start(std::make_unique<QMainWindow>()));
        m_program->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_program->window()));
    }
    void cleanup() { m_program.reset(); }

    // At start-up the first page's heading holds the window's focus as soon as the window is
    // shown, so that it is the first thing to take the focus however early the window becomes
    // active, and a screen reader begins by reading where the user is.
    void startUpPutsTheFocusOnTheFirstHeading() {
        const Spoken firstHeading = heading(QStringLiteral("STEP 1 はじめに"));
        // A start of its own, looked at before the event loop turns.
        QVERIFY(m_program->start(std::make_unique<QMainWindow>()));
        QCOMPARE(spokenOf(m_program->window().focusWidget()), firstHeading);

        m_focusArrivals.clear();
        m_program->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_program->window()));
        QTRY_VERIFY(!m_focusArrivals.isEmpty());
        QCOMPARE(spokenOf(m_focusArrivals.first()), firstHeading);
        QCOMPARE(focused(), firstHeading);
    }

    void eachPageAndTheVerdictAreAnnounced() {
        expectHeading(heading(QStringLiteral("STEP 1 はじめに")));
        pressByAccessibility("nextButton");
        expectHeading(heading(QStringLiteral("STEP 2 準備")));
        pressByAccessibility("nextButton");
        expectHeading(heading(QStringLiteral("STEP 3 接続")));
        SimDevice device(SimDevice::Mode::Normal);
        plugIn(device);
        pressByAccessibility("nextButton");
        expectHeading(heading(QStringLiteral("STEP 4 検出成功"),
                              QStringLiteral("Pemora01を検出できました。")));
        pressByAccessibility("nextButton");
        expectHeading(heading(QStringLiteral("STEP 5 書き込み中")));

        // Nobody moves; the verdict comes to where the user is.
        QTRY_VERIFY_WITH_TIMEOUT(button("nextButton")->isEnabled(), 60000);
        expectHeading(heading(QStringLiteral("STEP 5 書き込み完了"), test::successMessage));
        pressByAccessibility("nextButton");
        expectHeading(heading(QStringLiteral("STEP 6 完了"),
                              QStringLiteral("ファームウェアのアップデートが完了しました！")));
        QVERIFY(device.waitForExit(10000));
    }

    void failedVerdictIsAnnouncedWithItsAdvice() {
        SimDevice device(SimDevice::Mode::Corrupt);
        m_program->driver().runToTheDetectedDevice(device);
        pressByAccessibility("nextButton");
        expectHeading(heading(QStringLiteral("STEP 5 書き込み中")));

        QTRY_VERIFY_WITH_TIMEOUT(button("backButton")->isEnabled(), 60000);
        expectHeading(heading(QStringLiteral("STEP 5 書き込み失敗"),
                              QStringLiteral("ファームウェアの書き込みに失敗しました。 ") +
                                  test::verificationHint));
        pressByAccessibility("backButton");
        expectHeading(heading(QStringLiteral("STEP 1 はじめに")));
    }

    // Tab, Shift+Tab, Return and Space alone, from the first page to the end of the program.
    void keyboardAloneLeadsThroughTheUpdate() {
        expectHeading(heading(QStringLiteral("STEP 1 はじめに")));
        key(Qt::Key_Return);
        expectHeading(heading(QStringLiteral("STEP 2 準備")));

        // Through the page to its buttons and back; Space presses the one that has the focus.
        key(Qt::Key_Tab);
        QCOMPARE(focused().name, QStringLiteral("ページの内容"));
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button("backButton"));
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button("nextButton"));
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(), heading(QStringLiteral("STEP 2 準備")));
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Tab);
        key(Qt::Key_Space);
        expectHeading(heading(QStringLiteral("STEP 3 接続")));

        SimDevice device(SimDevice::Mode::Normal);
        plugIn(device);
        key(Qt::Key_Return);
        expectHeading(heading(QStringLiteral("STEP 4 検出成功"),
                              QStringLiteral("Pemora01を検出できました。")));
        key(Qt::Key_Return);
        expectHeading(heading(QStringLiteral("STEP 5 書き込み中")));
        QTRY_VERIFY_WITH_TIMEOUT(button("nextButton")->isEnabled(), 60000);
        expectHeading(heading(QStringLiteral("STEP 5 書き込み完了"), test::successMessage));

        // The log behind the details switch, the report's folder button, and back to the heading.
        key(Qt::Key_Tab);
        QCOMPARE(focused().name, QStringLiteral("ページの内容"));
        key(Qt::Key_Tab);
        QCOMPARE(focused().name, QStringLiteral("詳細表示"));
        key(Qt::Key_Space);
        const auto logShown = [this] {
            const auto logs =
                m_program->window().findChildren<QWidget *>(QStringLiteral("logView"));
            return std::any_of(logs.begin(), logs.end(),
                               [](QWidget *log) { return log->isVisible(); });
        };
        QTRY_VERIFY(logShown());
        key(Qt::Key_Tab);
        QCOMPARE(focused().name, QStringLiteral("詳細ログ"));
        // Under the log, the write's report.
        key(Qt::Key_Tab);
        QCOMPARE(focused(),
                 (Spoken{QAccessible::Button, QStringLiteral("書き込みレポートのフォルダーを開く"),
                         QString()}));
        for (int i = 0; i < 4; ++i)
            key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused().name, QStringLiteral("STEP 5 書き込み完了"));
        key(Qt::Key_Return);
        expectHeading(heading(QStringLiteral("STEP 6 完了"),
                              QStringLiteral("ファームウェアのアップデートが完了しました！")));
        key(Qt::Key_Return);
        QTRY_COMPARE(m_program->exitStatus().value_or(-1), 0);
        QVERIFY(device.waitForExit(10000));
    }

private:
    std::unique_ptr<ProgramFixture> m_program;
    QList<QPointer<QWidget>> m_focusArrivals;
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
