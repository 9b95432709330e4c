/*
 * Puts the wizard into one state after another and compares all the text a user would then see
 * with a fixed list. Each data row holds a function that changes the WizardState and the texts
 * expected in reading order. The test hands the function to WizardFlow::update, waits for the
 * changed signal and collects the labels of the page on top. Window and wizard are built anew for
 * every row, so a row starts from the default state and sets only what differs.
 */
#include "sharedvariables.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"
#include "write/firmwarewriter.h"

#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace pemora;

namespace {

using Prepare = std::function<void(WizardState &)>;

// The checks that the failed detection and the failed write both advise. The blank line at the end
// sets them apart from the sentence each page adds.
const QString checks =
    QStringLiteral("• Pemora01の電源がオンになっていることを確認してください。(ツルが開いている) \n"
                   "• USBケーブルがしっかり接続されていることを確認してください。\n\n");
// Built from checks, so it has to stay below it: globals of one source file are initialised from
// top to bottom.
const QString writeFailureAdvice =
    checks + QStringLiteral("上記の項目を確認したら「戻る」ボタンを押して再度ファームウェアを書き込"
                            "んでください。");

// The writing page with the state's texts; avrdude has exited with exitCode, or not yet.
Prepare writingPage(std::optional<int> exitCode, const QString &title, const QString &message,
                    const QString &hint = {}) {
    // Captures by value, because the function runs only when the test applies the row, long after
    // the arguments have gone.
    return [=](WizardState &state) {
        state.currentStep = Step::Writing;
        state.writeOutcome.reset();
        // Asks whether there is a code, not whether it is nonzero: exit status 0 is an outcome
        // too, while no code leaves the write in progress.
        if (exitCode) {
            WriteOutcome exited;
            exited.ending = WriteOutcome::Ending::AvrdudeExited;
            exited.exitStatus = *exitCode;
            state.writeOutcome = exited;
        }
        state.writeHeaderText = title;
        state.writeMessage = message;
        state.writeHint = hint;
    };
}

} // namespace

// Lets the function travel through a test data column, which needs a registered type.
Q_DECLARE_METATYPE(Prepare)

// Every page and variant, read as the user reads it: the ring's label, the title, and every
// visible text of the content from top to bottom, bold ones marked "**".
class TestPageTexts : public QObject {
    Q_OBJECT

private:
    // The stacked layout holds the pages, and only its current one is on view; labels of the
    // others must not be read.
    QWidget *currentPage() { return m_wizard->findChild<QStackedLayout *>()->currentWidget(); }

    // Collects the page's visible, non-empty labels, sorts them by position and marks the bold
    // ones. The ring's label is among them, which is why the expected lists start with "STEP".
    QStringList shownTexts() {
        QWidget *page = currentPage();
        QList<QLabel *> labels;
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (label->isVisibleTo(page) && !label->text().isEmpty())
                labels.append(label);
        }
        // findChildren returns the order of the object tree, not that of the screen. Positions are
        // mapped to the page because each label's own are relative to its parent; the stable sort
        // keeps labels at the same spot in a fixed order.
        std::stable_sort(labels.begin(), labels.end(), [page](QLabel *a, QLabel *b) {
            const QPoint pa = a->mapTo(page, QPoint()), pb = b->mapTo(page, QPoint());
            // The higher label comes first and the left one decides only within the same height:
            // (200, 40) comes before (10, 60).
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList texts;
        for (QLabel *label : labels)
            texts.append(
                (label->font().weight() >= QFont::Bold ? QStringLiteral("**") : QString()) +
                label->text());
        return texts;
    }

private Q_SLOTS:
    void init() {
        // Has to exist before the wizard is built and, as cleanup shows, outlive it.
        m_shared.emplace();
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(900, 750);
        // The window owns the wizard, so resetting the window deletes it; this pointer is valid
        // only from here until cleanup.
        m_wizard = new WizardView(m_window.get());
        m_window->setCentralWidget(m_wizard);
        m_window->show();
        // The labels are sorted by where they lie, so the window has to be shown and laid out
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() {
        m_window.reset();
        m_shared.reset();
    }

    void everyPageAndVariant_data() {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<QStringList>("texts");

        // Changes nothing: a new wizard starts on the introduction.
        QTest::newRow("introduction")
            << Prepare([](WizardState &) {})
            << QStringList{
                   "STEP\n1", "**はじめに",
                   "Pemora01 FirmwareUpdaterはPemora01のファームウェアをアップデートするため"
                   "のアプリケーションです。\nPemora01とPCをUSBケーブルで接続し、Pemora01の"
                   "ファームウェアを最新のバージョンにアップデートできます。\n手順に従って"
                   "進めてください。"};
        QTest::newRow("preparation")
            << Prepare([](WizardState &state) { state.currentStep = Step::Preparation; })
            << QStringList{"STEP\n2", "**準備", "1. ツルを開いてPemora01の電源を入れてください。",
                           "2. PCにUSBケーブルを接続してください。\n（Pemora01にはまだUSBケーブルを"
                           "接続しないでください）",
                           "3. 準備が完了したら「次へ」を押してください。"};
        QTest::newRow("preparation, ports could not be listed")
            << Prepare([](WizardState &state) {
                   // The notice goes between the title and the steps, which stay as they are
                   // without it.
                   state.currentStep = Step::Preparation;
                   state.portNotice =
                       QStringLiteral("シリアルポートを確認できませんでした。理由。");
               })
            << QStringList{"STEP\n2",
                           "**準備",
                           "シリアルポートを確認できませんでした。理由。",
                           "1. ツルを開いてPemora01の電源を入れてください。",
                           "2. PCにUSBケーブルを接続してください。\n（Pemora01にはまだUSBケーブルを"
                           "接続しないでください）",
                           "3. 準備が完了したら「次へ」を押してください。"};
        QTest::newRow("connection")
            << Prepare([](WizardState &state) { state.currentStep = Step::Connection; })
            << QStringList{"STEP\n3", "**接続",
                           "1. Pemora01の本体のUSB端子にケーブルを接続してください。",
                           "2. 接続が完了したら「次へ」を押してください。"};
        QTest::newRow("connection, looking for the device")
            << Prepare([](WizardState &state) {
                   state.currentStep = Step::Connection;
                   state.deviceSearch = DeviceSearch::Looking;
               })
            << QStringList{"STEP\n3", "**接続",
                           "**Pemora01を探しています。しばらくお待ちください。",
                           "1. Pemora01の本体のUSB端子にケーブルを接続してください。",
                           "2. 接続が完了したら「次へ」を押してください。"};
        // None of the earlier names is left, yet the number of ports grows from 2 to 3 and the
        // page reports success. In the next row it grows from 1 to 3, by two ports, and the page
        // reports failure.
        QTest::newRow("detection, found")
            << Prepare([](WizardState &state) {
                   state.currentStep = Step::Detection;
                   state.portsBefore = {"A", "B"};
                   state.portsAfter = {"C", "D", "E"};
               })
            << QStringList{
                   "STEP\n4", "**検出成功", "**Pemora01を検出できました。",
                   "アップデートを開始します。「次へ」を押してください。\n通常、10秒程度で終"
                   "了します。"};
        QTest::newRow("detection, not found")
            << Prepare([](WizardState &state) {
                   state.currentStep = Step::Detection;
                   state.portsBefore = {"A"};
                   state.portsAfter = {"A", "B", "C"};
               })
            << QStringList{"STEP\n4", "**検出失敗", "**Pemora01を検出できませんでした。",
                           checks + "上記の項目を確認したら「戻る」ボタンを押して再度デバイスを検出"
                                    "してください。"};
        // Only while the search is watching does the page promise to detect a replugged device by
        // itself, as the last text.
        QTest::newRow("detection, not found, watching")
            << Prepare([](WizardState &state) {
                   state.currentStep = Step::Detection;
                   state.portsBefore = {"A"};
                   state.portsAfter = {"A"};
                   state.deviceSearch = DeviceSearch::Watching;
               })
            << QStringList{"STEP\n4", "**検出失敗", "**Pemora01を検出できませんでした。",
                           checks + "上記の項目を確認したら「戻る」ボタンを押して再度デバイスを検出"
                                    "してください。",
                           "または、Pemora01に接続したUSBケーブルを一度抜いて、もう一度接続してくだ"
                           "さい。自動的に検出します。"};
        // With the ports unreadable the watch is over, so the notice appears and the advice to
        // replug has to be missing.
        QTest::newRow("detection, not found, watching ended as the ports could not be listed")
            << Prepare([](WizardState &state) {
                   state.currentStep = Step::Detection;
                   state.portsBefore = {"A"};
                   state.portsAfter = {"A"};
                   state.portNotice =
                       QStringLiteral("シリアルポートを確認できませんでした。理由。");
               })
            << QStringList{"STEP\n4", "**検出失敗", "シリアルポートを確認できませんでした。理由。",
                           "**Pemora01を検出できませんでした。",
                           checks + "上記の項目を確認したら「戻る」ボタンを押して再度デバイスを検出"
                                    "してください。"};
        QTest::newRow("writing, in progress")
            << writingPage(std::nullopt, "書き込み中", "ファームウェアを書き込んでいます...")
            << QStringList{"STEP\n5", "**書き込み中", "**ファームウェアを書き込んでいます...",
                           "詳細表示"};
        // Empty texts leave no label to collect; only the step and the details label remain.
        QTest::newRow("writing, nothing yet")
            << writingPage(std::nullopt, "", "") << QStringList{"STEP\n5", "詳細表示"};
        // With exit status 0 the page shows the state's own title and message, even when they tell
        // of a failure.
        QTest::newRow("writing, exit 0 with a known failure")
            << writingPage(0, "ファームウェアの書き込みに失敗しました",
                           "デバイスとのUSB接続が失われました。戻るボタンを押下しはじめからやり直"
                           "してください。")
            << QStringList{"STEP\n5", "**ファームウェアの書き込みに失敗しました",
                           "**デバイスとのUSB接続が失われました。戻るボタンを押下しはじめからやり直"
                           "してください。",
                           "詳細表示"};
        // With a nonzero status the page uses its own title, message and advice. The state's
        // message does not appear, and its title returns only as the page's sentence with a full
        // stop.
        QTest::newRow("writing, failed")
            << writingPage(1, "ファームウェアの書き込みに失敗しました",
                           "戻るボタンを押下しはじめからやり直してください。")
            << QStringList{"STEP\n5", "**書き込み失敗",
                           "**ファームウェアの書き込みに失敗しました。", writeFailureAdvice,
                           "詳細表示"};
        // The hint is the one text of the state that a failed write still shows, between the
        // advice and the details label.
        QTest::newRow("writing, failed with a hint")
            << writingPage(1, "ファームウェアの書き込みに失敗しました",
                           "戻るボタンを押下しはじめからやり直してください。", "ヒント: 例。")
            << QStringList{"STEP\n5",
                           "**書き込み失敗",
                           "**ファームウェアの書き込みに失敗しました。",
                           writeFailureAdvice,
                           "ヒント: 例。",
                           "詳細表示"};
        // "x" and "y" are missing from the expected texts, which proves that the state's title and
        // message are not shown here.
        QTest::newRow("writing, exit status 2") << writingPage(2, "x", "y")
                                                << QStringList{"STEP\n5", "**書き込み失敗",
                                                               "**ファームウェアの書き込みに失敗し"
                                                               "ました。",
                                                               writeFailureAdvice, "詳細表示"};
        // A negative status stands for a signal and has to be treated like any other failure, not
        // only values above 0.
        QTest::newRow("writing, killed by a signal") << writingPage(-9, "x", "y")
                                                     << QStringList{"STEP\n5", "**書き込み失敗",
                                                                    "**ファームウェアの書き込"
                                                                    "みに失敗しました。",
                                                                    writeFailureAdvice, "詳細表示"};
        QTest::newRow("end")
            << Prepare([](WizardState &state) { state.currentStep = Step::End; })
            << QStringList{
                   "STEP\n6", "**完了", "**ファームウェアのアップデートが完了しました！",
                   "「終了」ボタンを押したあと本アプリケーションはゴミ箱に移動して削除してく"
                   "ださい。\n次回のアップデートの際は再度webサイトから最新のPemora01 Update "
                   "Appをダウンロードしてください。"};
    }
    void everyPageAndVariant() {
        QFETCH(Prepare, prepare);
        QFETCH(QStringList, texts);
        WizardFlow &wizard = m_wizard->flow();
        wizard.update(prepare);
        // Created after the update, so the test relies on changed coming later from the event
        // loop; a signal sent within update would be missed and the wait would time out. Slots
        // connected earlier run before the spy's, so what the wizard connected directly has been
        // done when the wait ends.
        QSignalSpy rebuilt(&wizard, &WizardFlow::changed);
        QVERIFY(rebuilt.wait());

        QCOMPARE(shownTexts(), texts);
    }

private:
    // Optional, so that init and cleanup can create and destroy it for every row.
    std::optional<test::SharedVariablesFixture> m_shared;
    std::unique_ptr<QMainWindow> m_window;
    WizardView *m_wizard = nullptr;
};

QTEST_MAIN(TestPageTexts)
#include "tst_pagetexts.moc"
