#include "programfixture.h"
#include "simdevice.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardstate.h"
#include "wizarddriver.h"
#include "writingtexts.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace pemora;
using sim::SimDevice;

namespace {

constexpr int keyTimeoutMs = 20000;

// What Orca has said, as its debug log records it: each utterance on a "SPEECH OUTPUT:" entry,
// which spans several lines where the text has line breaks.
class OrcaTranscript {
public:
    explicit OrcaTranscript(const QString &logPath) : m_log(logPath) {}

    bool open() { return m_log.open(QIODevice::ReadOnly); }

    // Everything said so far, reading what the log gained since the last look.
    const QStringList &spoken() {
        static const QRegularExpression utterance(
            QStringLiteral("SPEECH OUTPUT: '(.*?)'(?: voice=\\w+)? ?\\{"),
            QRegularExpression::DotMatchesEverythingOption);
        // The log comes through a terminal, which ends lines with a carriage return; Orca indents
        // the lines after the first of an entry.
        static const QRegularExpression indent(QStringLiteral("\n +"));
        m_unread += QString::fromUtf8(m_log.readAll()).remove(u'\r');
        qsizetype consumed = 0;
        for (const QRegularExpressionMatch &match : utterance.globalMatch(m_unread)) {
            m_spoken.append(match.captured(1).replace(indent, QStringLiteral("\n")));
            consumed = match.capturedEnd();
        }
        m_unread.remove(0, consumed);
        return m_spoken;
    }

private:
    QFile m_log;
    QString m_unread;
    QStringList m_spoken;
};

// How many of the utterances it took to say the texts in this order, each within one utterance;
// none when they were not all said.
std::optional<qsizetype> utterancesSaying(const QStringList &utterances, const QStringList &texts) {
    qsizetype utterance = 0;
    qsizetype from = 0;
    for (const QString &text : texts) {
        while (utterance < utterances.size() &&
               (from = utterances.at(utterance).indexOf(text, from)) < 0) {
            ++utterance;
            from = 0;
        }
        if (utterance == utterances.size())
            return std::nullopt;
        from += text.size();
    }
    return utterance + 1;
}

// Waits in the event loop itself rather than in QTest::qWaitFor, which naps 10 ms between its
// looks: Orca asks the program about every object it hears of, one call at a time and dozens of
// calls to a page, and each call that arrives during a nap waits it out. Looks every 10 ms.
template <typename Predicate> bool waitUntil(Predicate predicate, int timeoutMs = 5000) {
    if (predicate())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (predicate())
            loop.quit();
    });
    look.start(10);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return predicate();
}

// The lines of a text that has line breaks, as a screen reader is handed them.
QStringList linesOf(const QString &text) {
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

} // namespace

// The wizard read out by a real screen reader: Orca, speaking through speech-dispatcher, follows
// the program on an X display while the keyboard alone leads through the update, and what it says
// is read from its debug log. Every page change reads the page's heading and instructions; what
// changes on a page by itself (the search, the write's status and its verdict) is read out once;
// no container without a name is read.
class TestScreenReader : public QObject {
    Q_OBJECT

private:
    WizardView *view() { return m_program->window().findChild<WizardView *>(); }
    QAbstractButton *button(const char *name) { return m_program->driver().button(name); }

    // A key pressed through the X server, as a keyboard does, so that Orca hears it too; once
    // the page is past a double click.
    bool key(const QString &keys) {
        return waitUntil([this] { return !view()->settling(); }) &&
               QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
    }

    QStringList spokenSince(qsizetype mark) { return m_transcript->spoken().mid(mark); }

    // Whether Orca says the texts, in this order, after what was looked at before, within the
    // time; what it took to say them counts as looked at.
    bool says(const QStringList &texts, int timeoutMs = 20000) {
        std::optional<qsizetype> saying;
        if (!waitUntil(
                [&] {
                    saying = utterancesSaying(spokenSince(m_looked), texts);
                    return saying.has_value();
                },
                timeoutMs)) {
            qWarning("Orca did not say, in this order: %s\nIt said: %s",
                     qPrintable(texts.join(" | ")), qPrintable(spokenSince(m_looked).join(" | ")));
            return false;
        }
        m_looked += *saying;
        return true;
    }

    // A page that has come up is read once: its heading, then the page's text.
    bool readsPage(const QString &heading, const QStringList &text) {
        const qsizetype from = m_looked;
        if (!says(QStringList{heading, QStringLiteral("見出し")} + text))
            return false;
        const qsizetype headings = spokenSince(from).filter(heading).size();
        if (headings != 1)
            qWarning("Orca read %s %lld times", qPrintable(heading), qlonglong(headings));
        return headings == 1;
    }

    // From the first page to the writing page by Return alone, every page read out, and the
    // preparation page once more by Orca's "say all" after its "where am I" (the keypad's Enter),
    // which must leave the wizard where it is: Qt hands the key to the window as well when Orca
    // is slow to claim it.
    bool runsToTheWrite(SimDevice &device) {
        const QStringList preparation{
            QStringLiteral("1. ツルを開いてPemora01の電源を入れてください。"),
            QStringLiteral("ツルを開いて電源を入れたPemora01"),
            QStringLiteral("2. PCにUSBケーブルを接続してください。"),
            QStringLiteral("（Pemora01にはまだUSBケーブルを接続しないでください）"),
            QStringLiteral("PCにだけ接続したUSBケーブル（Pemora01にはまだ接続していない）"),
            QStringLiteral("3. 準備が完了したら「次へ」を押してください。")};
        m_program->ports().setPorts({QStringLiteral("/dev/ttyS0")});
        if (!(key(QStringLiteral("Return")) &&
              readsPage(QStringLiteral("STEP 2 準備"), preparation) &&
              key(QStringLiteral("KP_Enter")) && key(QStringLiteral("KP_Add")) &&
              says(preparation) && key(QStringLiteral("Return")) &&
              readsPage(QStringLiteral("STEP 3 接続"),
                        {QStringLiteral("1. Pemora01の本体のUSB端子にケーブルを接続してください。"),
                         QStringLiteral("PCに接続したUSBケーブルをPemora01のUSB端子に接続する図"),
                         QStringLiteral("2. 接続が完了したら「次へ」を押してください。")})))
            return false;
        plugInWhenLooking(device);
        return key(QStringLiteral("Return")) &&
               says({QStringLiteral("Pemora01を探しています。しばらくお待ちください。")}) &&
               readsPage(QStringLiteral("STEP 4 検出成功"),
                         {QStringLiteral("Pemora01を検出できました。"),
                          QStringLiteral("アップデートを開始します。「次へ」を押してください。"),
                          QStringLiteral("通常、10秒程度で終了します。")}) &&
               key(QStringLiteral("Return")) &&
               // By the time Orca comes to the heading, the write may have moved on, and its title
               // with it.
               readsPage(QStringLiteral("STEP 5"), {});
    }

    // Plugs the device in the moment the program begins to look for it, so that the search is
    // heard and then ends in the device found, however long the press took to arrive.
    void plugInWhenLooking(SimDevice &device) {
        auto *context = new QObject(this);
        connect(&m_program->driver().flow(), &WizardFlow::changed, context,
                [this, context, &device] {
                    if (m_program->driver().state().deviceSearch != DeviceSearch::Looking)
                        return;
                    context->deleteLater();
                    QVERIFY2(device.start(), qPrintable(device.errorString()));
                    const QProcessEnvironment environment = device.avrdudeEnvironment();
                    for (const char *name : {"LD_PRELOAD", "PTYSHIM_UNPLUG_MARKER"})
                        qputenv(name, environment.value(QLatin1String(name)).toUtf8());
                    m_program->ports().setPorts({QStringLiteral("/dev/ttyS0"), device.portPath()});
                });
    }

    // Back, the one button left to press after a failure or during the wait for the device, is
    // the last stop of the tab chain, just before the heading.
    bool goesBack() {
        return key(QStringLiteral("shift+Tab")) &&
               waitUntil([this] { return QApplication::focusWidget() == button("backButton"); },
                         keyTimeoutMs) &&
               key(QStringLiteral("space")) && readsPage(QStringLiteral("STEP 1 はじめに"), {});
    }

    void leaveForTheFirstPage() {
        QAbstractButton *back = button("backButton");
        if (back && back->isVisible() && back->isEnabled())
            back->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_program->driver().shownTitle(), QStringLiteral("はじめに"),
                                  keyTimeoutMs);
        m_looked = m_transcript->spoken().size();
    }

    // Nothing was read that a user could not place: no layered pane, no frame but the window.
    void expectNothingNameless() {
        for (const QString &utterance : spokenSince(m_started)) {
            QVERIFY2(!utterance.contains(QStringLiteral("階層ペイン")) &&
                         !utterance.contains(QStringLiteral("layered pane")),
                     qPrintable(utterance));
            QVERIFY2(!utterance.contains(QStringLiteral("フレーム")) ||
                         utterance.startsWith(QStringLiteral("Pemora01 Update App")),
                     qPrintable(utterance));
        }
    }

private Q_SLOTS:
    // One program for the whole test, as a user who tries again after a failure has it: Orca
    // follows the program's window from its start.
    void initTestCase() {
        const QString log = qEnvironmentVariable("PEMORA_ORCA_LOG");
        if (log.isEmpty())
            QSKIP("no screen reader: tests/app/with-screenreader.sh starts Orca and runs the test");
        m_transcript = std::make_unique<OrcaTranscript>(log);
        QVERIFY2(m_transcript->open(), qPrintable(log));
        m_program = std::make_unique<ProgramFixture>();
        m_program->ports().setPorts({QStringLiteral("/dev/ttyS0")});
        QVERIFY(m_program->start(std::make_unique<QMainWindow>()));
        m_program->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_program->window()));
        QVERIFY(readsPage(QStringLiteral("STEP 1 はじめに"),
                          linesOf(QStringLiteral(
                              "Pemora01 FirmwareUpdaterはPemora01のファームウェアをアップデートす"
                              "るためのアプリケーションです。\nPemora01とPCをUSBケーブルで接続し"
                              "、Pemora01のファームウェアを最新のバージョンにアップデートできます"
                              "。\n手順に従って進めてください。\nPCとPemora01をUSBケーブルで接続し"
                              "てアップデートする図"))));
    }

    // Each update begins on the first page, where the one before left the program.
    void init() {
        QCOMPARE(m_program->driver().shownTitle(), QStringLiteral("はじめに"));
        m_started = m_looked;
    }

    // What Orca said goes into the test's output, for whoever reads how it went. An update that
    // failed half-way is left by Back, so that the next begins on the first page and fails only
    // by its own fault.
    void cleanup() {
        qInfo("Orca said:");
        for (const QString &utterance : spokenSince(m_started))
            qInfo("  %s", qPrintable(QString(utterance).replace(u'\n', QStringLiteral(" / "))));
        if (QTest::currentTestFailed())
            leaveForTheFirstPage();
        expectNothingNameless();
    }

    void waitForTheDeviceIsReadOut() {
        SimDevice device(SimDevice::Mode::Silent);
        QVERIFY(runsToTheWrite(device));
        QVERIFY(says({QStringLiteral("デバイスの応答を待っています（1/10）")}, 30000));
        // The count moves on with each of avrdude's tries. A busy machine may hand the program two
        // tries in one read, and then only the later is shown and said.
        QVERIFY(says({QStringLiteral("デバイスの応答を待っています（")}, 30000));
        QVERIFY(!spokenSince(m_looked - 1).constFirst().contains(QStringLiteral("（1/10）")));
        QVERIFY(goesBack());
    }

    void failedWriteIsReadOutWithItsHint() {
        SimDevice device(SimDevice::Mode::Corrupt);
        QVERIFY(runsToTheWrite(device));
        QStringList verdict{QStringLiteral("書き込み失敗"),
                            QStringLiteral("ファームウェアの書き込みに失敗しました。")};
        verdict += {QStringLiteral("• Pemora01の電源がオンになっていることを確認してください。"),
                    QStringLiteral("上記の項目を確認したら「戻る」ボタンを押して再度ファームウェア"
                                   "を書き込んでください。"),
                    test::verificationHint};
        QVERIFY(says(verdict, 60000));
        QVERIFY(goesBack());
        QVERIFY(device.waitForExit(10000));
    }

    void wholeUpdateIsReadOut() {
        SimDevice device(SimDevice::Mode::Normal);
        QVERIFY(runsToTheWrite(device));
        QVERIFY(says({QStringLiteral("ファームウェアを書き込んでいます")}, 60000));
        QVERIFY(says({QStringLiteral("書き込み完了"), test::successMessage}, 60000));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(readsPage(
            QStringLiteral("STEP 6 完了"),
            linesOf(QStringLiteral("ファームウェアのアップデートが完了しました！\n「終了」ボタンを"
                                   "押したあと本アプリケーシ"
                                   "ョンはゴミ箱に移動して削除してください。\n次回のアップデートの"
                                   "際は再度webサイトから"
                                   "最新のPemora01 Update Appをダウンロードしてください。"))));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_COMPARE(m_program->exitStatus().value_or(-1), 0);
        QVERIFY(device.waitForExit(10000));
    }

private:
    std::unique_ptr<OrcaTranscript> m_transcript;
    std::unique_ptr<ProgramFixture> m_program;
    // Where in the transcript the current test began, and how far it has been looked at.
    qsizetype m_started = 0;
    qsizetype m_looked = 0;
};

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
