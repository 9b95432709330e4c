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

// What the pages say, line by line, as their headings describe them: texts, and pictures by their
// names.
const QString introductionText = QStringLiteral(
    "Pemora01 FirmwareUpdaterはPemora01のファームウェアをアップデートするためのアプリケーションです"
    "。\nPemora01とPCをUSBケーブルで接続し、Pemora01のファームウェアを最新のバージョンにアップデー"
    "ト"
    "できます。\n手順に従って進めてください。\nPCとPemora01をUSBケーブルで接続してアップデートする"
    "図");
const QString preparationText = QStringLiteral(
    "1. ツルを開いてPemora01の電源を入れてください。\nツルを開いて電源を入れたPemor"
    "a01\n2. PCにUSBケーブルを接続してください。\n（Pemora01にはまだUSBケーブルを接続"
    "しないでください）\nPCにだけ接続したUSBケーブル（Pemora01にはまだ接続していない）\n3. "
    "準備が完了したら「次へ」を押してください。");
const QString connectionText = QStringLiteral(
    "1. Pemora01の本体のUSB端子にケーブルを接続してください。\nPCに接続したUSBケーブ"
    "ルをPemora01のUSB端子に接続する図\n2. 接続が完了したら「次へ」を押してください。");
const QString detectedText = QStringLiteral(
    "Pemora01を検出できました。\nアップデートを開始します。「次へ」を押してください。"
    "\n通常、10秒程度で終了します。");
const QString endText = QStringLiteral(
    "ファームウェアのアップデートが完了しました！\n「終了」ボタンを押したあと本アプリケーションはゴ"
    "ミ箱に移動して削除してください。\n次回のアップデートの際は再度webサイトから最新のPemora01 Upd"
    "ate Appをダウンロードしてください。");
const QString failedWriteText = QStringLiteral(
    "ファームウェアの書き込みに失敗しました。\n• Pemora01の電源がオンになっていることを確認してくだ"
    "さい。(ツルが開いている) \n• USBケーブルがしっかり接続されていることを確認してください。\n\n"
    "上記の項目を確認したら「戻る」ボタンを押して再度ファームウェアを書き込んでください。");

// What the pages of a window have announced lately: their notifications, which a screen reader
// reads out wherever the focus is when told that one has been shown.
QStringList announcementsIn(QWidget &window) {
    QStringList texts;
    for (QObject *object : window.findChildren<QObject *>()) {
        QAccessibleInterface *accessible = object->inherits("pemora::Announcer::Announcement")
                                               ? QAccessible::queryAccessibleInterface(object)
                                               : nullptr;
        if (accessible && accessible->role() == QAccessible::Notification)
            texts.append(accessible->text(QAccessible::Name));
    }
    return texts;
}

// The objects of the window a screen reader names by their kind alone when they have no name of
// their own: a layered pane, a frame. None should be there to be read.
QStringList namelessContainers(QAccessibleInterface *object) {
    QStringList found;
    const QAccessible::Role role = object->role();
    if ((role == QAccessible::LayeredPane || role == QAccessible::Border) &&
        object->text(QAccessible::Name).isEmpty())
        found.append(QString::fromLatin1(object->object()->metaObject()->className()));
    for (int index = 0; index < object->childCount(); ++index) {
        if (QAccessibleInterface *child = object->child(index))
            found += namelessContainers(child);
    }
    return found;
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

    // A page change has been announced: the focus has gone to the heading, once and straight,
    // which is what a screen reader reads out, with the page's text.
    void expectHeading(const Spoken &expected) {
        QTRY_VERIFY(!m_focusArrivals.isEmpty() && m_focusArrivals.last());
        QTRY_COMPARE(spokenOf(m_focusArrivals.last()), expected);
        QCOMPARE(m_focusArrivals.size(), 1);
        QCOMPARE(focused(), expected);
        // Newer screen readers read a heading by its text, not by its name.
        QAccessibleTextInterface *text =
            QAccessible::queryAccessibleInterface(QApplication::focusWidget())->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), expected.name);
        QCOMPARE(unnamedFocusable(), QStringList());
        QCOMPARE(namelessContainers(QAccessible::queryAccessibleInterface(&m_program->window())),
                 QStringList());
        m_focusArrivals.clear();
    }

    // What changed on the page shown was announced once, and the focus stayed where it was.
    void expectAnnounced(const QString &text) {
        QTRY_COMPARE(announcementsIn(m_program->window()).count(text), 1);
        QVERIFY(m_focusArrivals.isEmpty());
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
        m_focusArrivals.clear();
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
        const Spoken firstHeading = heading(QStringLiteral("STEP 1 はじめに"), introductionText);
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
        expectHeading(heading(QStringLiteral("STEP 1 はじめに"), introductionText));
        pressByAccessibility("nextButton");
        expectHeading(heading(QStringLiteral("STEP 2 準備"), preparationText));
        pressByAccessibility("nextButton");
        expectHeading(heading(QStringLiteral("STEP 3 接続"), connectionText));
        // No new port yet: the page says that it is looking, and the device comes while it does.
        pressByAccessibility("nextButton");
        expectAnnounced(QStringLiteral("Pemora01を探しています。しばらくお待ちください。"));
        SimDevice device(SimDevice::Mode::Normal);
        plugIn(device);
        expectHeading(heading(QStringLiteral("STEP 4 検出成功"), detectedText));
        pressByAccessibility("nextButton");
        QTRY_COMPARE(spokenOf(QApplication::focusWidget()).name,
                     QStringLiteral("STEP 5 書き込み中"));
        m_focusArrivals.clear();

        // Nobody moves; the status is announced as it changes, once however many progress marks
        // move its dots, and the verdict comes whole to where the user is.
        QTRY_VERIFY_WITH_TIMEOUT(button("nextButton")->isEnabled(), 60000);
        expectAnnounced(test::writingMessage);
        expectAnnounced(QStringLiteral("書き込み完了\n") + test::successMessage);
        QCOMPARE(focused(), heading(QStringLiteral("STEP 5 書き込み完了"), test::successMessage));
        pressByAccessibility("nextButton");
        expectHeading(heading(QStringLiteral("STEP 6 完了"), endText));
        QVERIFY(device.waitForExit(10000));
    }

    void failedVerdictIsAnnouncedWithItsAdvice() {
        SimDevice device(SimDevice::Mode::Corrupt);
        m_program->driver().runToTheDetectedDevice(device);
        m_focusArrivals.clear();
        pressByAccessibility("nextButton");
        QTRY_COMPARE(spokenOf(QApplication::focusWidget()).name,
                     QStringLiteral("STEP 5 書き込み中"));
        m_focusArrivals.clear();

        QTRY_VERIFY_WITH_TIMEOUT(button("backButton")->isEnabled(), 60000);
        const QString verdict = failedWriteText + u'\n' + test::verificationHint;
        expectAnnounced(QStringLiteral("書き込み失敗\n") + verdict);
        QCOMPARE(focused(), heading(QStringLiteral("STEP 5 書き込み失敗"), verdict));
        pressByAccessibility("backButton");
        expectHeading(heading(QStringLiteral("STEP 1 はじめに"), introductionText));
    }

    // The row of steps is one list, each step saying how far the user has come.
    void stepRowIsAListOfTheSteps() {
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(
            m_program->window().findChild<QWidget *>(QStringLiteral("stepRow")));
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::List);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("手順"));
        // Each item by its name, or by what is wrong with it.
        const auto items = [row] {
            QStringList names;
            for (int index = 0; index < row->childCount(); ++index) {
                QAccessibleInterface *item = row->child(index);
                const bool plainItem =
                    item->role() == QAccessible::ListItem && item->childCount() == 0;
                names.append(plainItem ? item->text(QAccessible::Name)
                                       : QStringLiteral("<not a plain list item>"));
            }
            return names;
        };
        QCOMPARE(items(), (QStringList{QStringLiteral("はじめに、現在の手順"),
                                       QStringLiteral("準備、これからの手順"),
                                       QStringLiteral("接続、これからの手順"),
                                       QStringLiteral("検出、これからの手順"),
                                       QStringLiteral("書き込み、これからの手順"),
                                       QStringLiteral("終了、これからの手順")}));
        pressByAccessibility("nextButton");
        QTRY_COMPARE(items().mid(0, 3), (QStringList{QStringLiteral("はじめに、完了"),
                                                     QStringLiteral("準備、現在の手順"),
                                                     QStringLiteral("接続、これからの手順")}));
    }

    // Tab, Shift+Tab, Return and Space alone, from the first page to the end of the program.
    void keyboardAloneLeadsThroughTheUpdate() {
        expectHeading(heading(QStringLiteral("STEP 1 はじめに"), introductionText));
        key(Qt::Key_Return);
        expectHeading(heading(QStringLiteral("STEP 2 準備"), preparationText));

        // Through the page to its buttons and back; Space presses the one that has the focus.
        // The preparation page is longer than its area: the area is a stop, to scroll it, and
        // says what it holds.
        key(Qt::Key_Tab);
        QCOMPARE(focused(),
                 (Spoken{QAccessible::Client, QStringLiteral("ページの内容"), preparationText}));
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button("backButton"));
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button("nextButton"));
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(), heading(QStringLiteral("STEP 2 準備"), preparationText));
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Tab);
        key(Qt::Key_Space);
        expectHeading(heading(QStringLiteral("STEP 3 接続"), connectionText));

        SimDevice device(SimDevice::Mode::Normal);
        plugIn(device);
        key(Qt::Key_Return);
        expectHeading(heading(QStringLiteral("STEP 4 検出成功"), detectedText));
        key(Qt::Key_Return);
        QTRY_COMPARE(spokenOf(QApplication::focusWidget()).name,
                     QStringLiteral("STEP 5 書き込み中"));
        m_focusArrivals.clear();
        QTRY_VERIFY_WITH_TIMEOUT(button("nextButton")->isEnabled(), 60000);
        expectAnnounced(QStringLiteral("書き込み完了\n") + test::successMessage);

        // The log behind the details switch, the report's folder button, and back to the heading.
        // The page fits its area, which is then no stop.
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
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused().name, QStringLiteral("STEP 5 書き込み完了"));
        key(Qt::Key_Return);
        expectHeading(heading(QStringLiteral("STEP 6 完了"), endText));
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
