/*
 * Hands pieces of avrdude's output and hand-built write outcomes to the writing presenter, then
 * checks what it leaves on the wizard's state: header, message, hint, buttons, progress ratio and
 * phase. Output takes one path, from a byte chunk through the chunk reader to the presenter; an
 * outcome goes to the presenter directly, which records it, words it and returns a closing note.
 * Every test row starts from a new wizard already brought to the beginning of a write, so that
 * ratio, dots and phase cannot carry over between rows. The expected values therefore count from
 * that starting point, and changing the start shifts most of the tables.
 */
#include "consolecapture.h"
#include "wizard/wizardflow.h"
#include "wizard/writingpresenter.h"
#include "write/firmwarewriter.h"
#include "writingtexts.h"

#include <QTest>

using namespace pemora;
using namespace pemora::test;

// Test table columns keep their values by meta-type, so a type used with addColumn and QFETCH has
// to be known to Qt's type system. The macro must stand at global scope, which is why the names
// are spelled out in full and the lines come before the unnamed namespace.
Q_DECLARE_METATYPE(pemora::AvrdudeResult)
Q_DECLARE_METATYPE(pemora::FailureCause)
Q_DECLARE_METATYPE(pemora::WriteOutcome::Ending)

namespace {

// avrdude ran and exited with exitCode; its output said result.
WriteOutcome avrdudeExited(int exitCode, AvrdudeResult result,
                           FailureCause cause = FailureCause::None, const QString &group = {},
                           bool grantable = true) {
    WriteOutcome outcome;
    // The ending, the exit status and the verdict read from the output are independent fields. A
    // test can pair exit status 0 with a failed verdict, or build an outcome here and then replace
    // only its ending.
    outcome.ending = WriteOutcome::Ending::AvrdudeExited;
    outcome.exitStatus = exitCode;
    outcome.avrdude = {result, cause};
    outcome.portGroup = group;
    outcome.portGrantable = grantable;
    return outcome;
}

} // namespace

// What the writing page shows as the write goes: the presenter's words on the wizard's state.
class TestWritingPresenter : public QObject {
    Q_OBJECT

private:
    // A reference to the live state, not a snapshot: a value needed for a later comparison has to
    // be copied before the presenter is called again.
    const WizardState &state() const { return m_wizard->state(); }
    WritingPresenter &presenter() { return m_wizard->writingPresenter(); }

    // The writing page as the step-3 action leaves it before the write starts.
    void startWrite() {
        // The steps build on each other: the page is cleared first, then becomes the current step,
        // and only then does the write begin. Afterwards the ratio is 0.1, the message is empty,
        // both buttons are disabled and the phase is BeforeWriting.
        presenter().showStarting();
        m_wizard->update([](WizardState &state) { state.currentStep = Step::Writing; });
        presenter().beginWrite();
    }

    // Each chunk is read by itself, without the bytes that came before it, so how a test cuts the
    // output into chunks is part of what it checks. One call counts as one chunk however many
    // marks it holds.
    void feed(const QByteArray &chunk) { presenter().showProgress(readAvrdudeChunk(chunk)); }

private Q_SLOTS:
    void init() {
        // Qt Test calls this before each data row as well, so the ring of dots and the ratio start
        // afresh for every row of a table.
        m_wizard = std::make_unique<WizardFlow>();
        startWrite();
    }
    void cleanup() { m_wizard.reset(); }

    void startingClearsWhatAnEarlierWriteLeft() {
        // Fills the fields with values that differ from the expected ones. After init alone the
        // buttons are already disabled, and the checks below would pass even if nothing were
        // cleared.
        m_wizard->update([](WizardState &state) {
            state.writeOutcome = avrdudeExited(1, AvrdudeResult::Failed);
            state.writeHint = QStringLiteral("earlier hint");
            state.nextEnabled = state.backEnabled = true;
        });

        presenter().showStarting();

        QVERIFY(!state().writeOutcome);
        QCOMPARE(state().writeHint, QString());
        QCOMPARE(state().writeHeaderText, QStringLiteral("書き込み中"));
        QVERIFY(!state().nextEnabled);
        QVERIFY(!state().backEnabled);
    }

    void outcomes_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<AvrdudeResult>("result");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");

        QTest::newRow("success") << 0 << AvrdudeResult::Succeeded << successTitle << successMessage;
        QTest::newRow("failed") << 1 << AvrdudeResult::Failed << failureTitle << startOver;
        // This row and the three below show that the verdict from the output decides the page, not
        // the exit status: avrdude may exit with 0 and the page still reports a failure. The
        // status only turns up in the closing note, for example "Failed (avrdude's exit status
        // 0)."
        QTest::newRow("lost USB connection")
            << 0 << AvrdudeResult::UsbConnectionLost << failureTitle
            << QStringLiteral("デバイスとのUSB接続が失われました。戻るボタンを押下しはじめからやり"
                              "直してください。");
        QTest::newRow("too old avrdude")
            << 0 << AvrdudeResult::AvrdudeTooOld << failureTitle
            << QStringLiteral("古いavrdudeのバージョンです。戻るボタンを押下しはじめからやり直して"
                              "ください。");
        QTest::newRow("device does not answer")
            << 0 << AvrdudeResult::DeviceNotAnswering << failureTitle
            << QStringLiteral("デバイスが応答しません。戻るボタンを押下しはじめからやり直してくだ"
                              "さい。");
    }
    void outcomes() {
        QFETCH(int, exitCode);
        QFETCH(AvrdudeResult, result);
        QFETCH(QString, title);
        QFETCH(QString, message);
        feed("avrdude: Version 7.1\n");
        // Taken after a chunk without any marker, so it is the ratio of a write that has barely
        // begun. The check at the end shows that not even a success moves the bar to full.
        const double ratioBefore = state().progressRatio;

        // Created after the chunk has been fed, so that the captured lines are those of
        // showOutcome alone.
        ConsoleCapture console;
        const QString note = presenter().showOutcome(avrdudeExited(exitCode, result));
        const QStringList printed = console.lines();

        const bool succeeded = result == AvrdudeResult::Succeeded;
        QVERIFY(state().writeOutcome);
        QCOMPARE(state().writeOutcome->exitStatus, std::optional<int>(exitCode));
        QCOMPARE(state().writeHeaderText, title);
        QCOMPARE(state().writeMessage, message);
        // Exactly one of the two buttons offers a way on.
        QCOMPARE(state().nextEnabled, succeeded);
        QCOMPARE(state().backEnabled, !succeeded);
        // The outcome carries no failure cause, and a hint needs one; a failed verdict alone gives
        // none.
        QCOMPARE(state().writeHint, QString());
        // The note closes the console's account of the write, and the report's log.
        QCOMPARE(note, succeeded ? QStringLiteral("Upload firmware. Done.")
                                 : QStringLiteral("Upload firmware. Failed (avrdude's exit status "
                                                  "%1).")
                                       .arg(exitCode));
        // Exactly one line is expected, the returned note behind the debug prefix. A hint would
        // have added a second line.
        QCOMPARE(printed, QStringList{QStringLiteral("DEBUG: ") + note});
        QCOMPARE(state().progressRatio, ratioBefore);
    }

    void hints_data() {
        QTest::addColumn<FailureCause>("cause");
        QTest::addColumn<QString>("group");
        // Whether the helper grants the port (an ordinary serial port).
        QTest::addColumn<bool>("grantable");
        QTest::addColumn<QString>("hint");

        QTest::newRow("no permission, port of dialout")
            << FailureCause::PortPermissionDenied << "dialout" << true << permissionHint("dialout");
        QTest::newRow("no permission, port of uucp")
            << FailureCause::PortPermissionDenied << "uucp" << true << permissionHint("uucp");
        // An empty group falls back to the dialout hint although the port is not grantable. With a
        // known group the same flag leads to the administrator hint, as the dialout row further
        // down shows, so the unknown group has to be told apart first.
        QTest::newRow("no permission, port unknown")
            << FailureCause::PortPermissionDenied << QString() << false
            << permissionHint("dialout");
        // Joining root's group would hand the user far more than the port, and the helper does
        // not grant such a port: no dialog, no group.
        QTest::newRow("no permission, port of root") << FailureCause::PortPermissionDenied << "root"
                                                     << false << administratorPortPermissionHint;
        QTest::newRow("no permission, a login terminal of group tty")
            << FailureCause::PortPermissionDenied << "tty" << false
            << administratorPortPermissionHint;
        QTest::newRow("no permission, port of dialout closed by an administrator")
            << FailureCause::PortPermissionDenied << "dialout" << false
            << administratorPortPermissionHint;
        // Only the name's beginning matches root. A test for a prefix instead of the whole name
        // would wrongly send this user to an administrator.
        QTest::newRow("no permission, port of a group named like root")
            << FailureCause::PortPermissionDenied << "rootless" << true
            << permissionHint("rootless");
        // From here on the cause alone selects the hint: group and grantable have ordinary values
        // and do not appear in the text.
        QTest::newRow("port busy")
            << FailureCause::PortBusy << "dialout" << true
            << QStringLiteral("ヒント: シリアルポートが他のアプリケーションで使用中です。シリアル"
                              "モニターなど、ポートを使うアプリケーションを閉じてから、はじめから"
                              "やり直してください。");
        QTest::newRow("port gone")
            << FailureCause::PortMissing << "dialout" << true
            << QStringLiteral("ヒント: デバイスが見つかりません。USBケーブルを抜き差ししてから、"
                              "はじめからやり直してください。");
        QTest::newRow("flash read back differs")
            << FailureCause::VerificationMismatch << "dialout" << true
            << QStringLiteral(
                   "ヒント: 書き込んだ内容を読み出して検証したところ、一致しませんでし"
                   "た。別のUSBケーブルやUSB端子に替えて、はじめからやり直してください。");
        QTest::newRow("nothing known") << FailureCause::None << "dialout" << true << QString();
    }
    void hints() {
        QFETCH(FailureCause, cause);
        QFETCH(QString, group);
        QFETCH(bool, grantable);
        QFETCH(QString, hint);

        ConsoleCapture console;
        presenter().showOutcome(avrdudeExited(1, AvrdudeResult::Failed, cause, group, grantable));
        const QStringList printed = console.lines();

        // The hint comes on top of the failure's own texts.
        QCOMPARE(state().writeHeaderText, failureTitle);
        QCOMPARE(state().writeMessage, startOver);
        QCOMPARE(state().writeHint, hint);
        QStringList expected{
            QStringLiteral("DEBUG: Upload firmware. Failed (avrdude's exit status 1).")};
        // The hint is printed before the note, because the note has to be the last line of the
        // account. Without a cause the note stands alone.
        if (!hint.isEmpty())
            expected.prepend(QStringLiteral("DEBUG: Hint: ") + hint);
        QCOMPARE(printed, expected);
    }

    void progress_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("message");

        // The starting ratio of 0.1 stays, and "Reading" before any "Writing" gives no message.
        QTest::newRow("no marker")
            << QByteArrayList{"avrdude: Version 7.1\n", "Reading | "} << 0.1 << QString();
        // Neither half holds the whole word, and chunks are not joined, so the jump to 0.5 does
        // not happen.
        QTest::newRow("Writing split across chunks")
            << QByteArrayList{"Wri", "ting | "} << 0.1 << QString();
        // The marker sets the ratio to 0.5 but writes no text; the message waits for the first
        // chunk with a hash.
        QTest::newRow("Writing alone") << QByteArrayList{"Writing | "} << 0.5 << QString();
        // Both markers of one chunk count, "Writing" first: 0.5, then 0.01 for the hashes. The
        // first chunk with hashes shows two dots, not one.
        QTest::newRow("both markers, Writing first")
            << QByteArrayList{"Writing | ###"} << 0.51 << writingMessage + QStringLiteral("..");
        // Fifty hashes in one chunk add a single step, 0.1 + 0.01. The writing text appears even
        // though "Writing" has not been seen.
        QTest::newRow("many hashes count once")
            << QByteArrayList{QByteArray(50, '#')} << 0.11 << writingMessage + QStringLiteral("..");
        // The ratio runs 0.11, 0.12, then is set to 0.5 by the marker and ends at 0.51. The dots
        // are not set back by it: the three chunks with hashes give two, three and four.
        QTest::newRow("hash after Writing resets the ring")
            << QByteArrayList{"#", "#", "Writing | ", "#\n"} << 0.51
            << writingMessage + QStringLiteral("....");
        // Reading the signature comes before the write and is no verification.
        QTest::newRow("Reading before the write")
            << QByteArrayList{"Reading | ###", "Writing | ", "#"} << 0.51
            << writingMessage + QStringLiteral("...");
        // The first chunk sets 0.5 and adds 0.01 for its hashes, the second brings 0.52 and the
        // third dot. Since "Reading" stands before "Writing" here, the text stays that of writing.
        QTest::newRow("Reading and then Writing in one chunk")
            << QByteArrayList{"Reading | ## | 100%\nWriting | ", "#"} << 0.52
            << writingMessage + QStringLiteral("...");
        // The last chunk has no hash, so ratio and dots stay at 0.52 and three, but "Reading"
        // after the write changes the words at once.
        QTest::newRow("verification begins, dots go on")
            << QByteArrayList{"Writing | ", "##", "#\n", "Reading | "} << 0.52
            << verifyingMessage + QStringLiteral("...");
        // Hashes of the verification move the same ratio and the same ring on: 0.51 with two dots
        // while writing, then 0.52 with three and 0.53 with four.
        QTest::newRow("verification marks")
            << QByteArrayList{"Writing | ", "##\n", "Reading | ", "#", "#"} << 0.53
            << verifyingMessage + QStringLiteral("....");
        // The order inside the chunk matters: "Reading" follows "Writing", so this is
        // verification, whereas the reverse order above is still writing. All its hashes together
        // add one step.
        QTest::newRow("Writing and then Reading in one chunk")
            << QByteArrayList{"Writing | ## | 100%\nReading | #"} << 0.51
            << verifyingMessage + QStringLiteral("..");
        // As with a split "Writing", the word is missed. No hash has come either, so the message
        // is still empty.
        QTest::newRow("Reading split across chunks")
            << QByteArrayList{"Writing | ", "Rea", "ding | "} << 0.5 << QString();
    }
    void progress() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(double, ratio);
        QFETCH(QString, message);

        for (const QByteArray &chunk : chunks)
            feed(chunk);

        // The ratio is a sum of steps of 0.01, which binary floating point cannot hold exactly, so
        // it is compared with a relative tolerance.
        QVERIFY2(qFuzzyCompare(state().progressRatio, ratio),
                 qPrintable(QString::number(state().progressRatio)));
        QCOMPARE(state().writeMessage, message);
    }

    void dotsCycleOverSevenChunks() {
        // Sets the ratio directly, without a "Writing" marker, so that the steps can be counted
        // from a round number.
        m_wizard->update([](WizardState &state) { state.progressRatio = 0.5; });
        QList<qsizetype> dotCounts;
        for (int i = 0; i < 7; ++i) {
            // Alternates chunks of four hashes and of one, to show that both move the dots and the
            // ratio by one step: 0.5 + 7 × 0.01 = 0.57.
            feed(i % 2 ? "#" : "###\n#");
            QVERIFY(state().writeMessage.startsWith(writingMessage));
            dotCounts.append(state().writeMessage.size() - writingMessage.size());
        }

        // The count runs from one to five and starts over, but the first chunk already shows two,
        // so a single dot first appears at the fifth chunk.
        QCOMPARE(dotCounts, (QList<qsizetype>{2, 3, 4, 5, 1, 2, 3}));
        QVERIFY(qFuzzyCompare(state().progressRatio, 0.57));
    }

    void ratioIsNotCapped() {
        feed("Writing | ");
        // 0.5 + 60 × 0.01 = 1.1: the state may hold more than 1, and whatever draws the bar has to
        // cope with that.
        for (int i = 0; i < 60; ++i)
            feed("#");
        QVERIFY(qFuzzyCompare(state().progressRatio, 1.1));
    }

    // While avrdude tries to reach the device nothing is written yet, so the way back is open;
    // from "Writing" on it is closed until the verdict.
    void waitingForTheDevice_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("backEnabled");

        const QByteArray notResponding =
            "avrdude stk500_recv() error: programmer is not responding\n";
        const auto attempt = [](int number) {
            return "avrdude stk500_getsync() warning: attempt " + QByteArray::number(number) +
                   " of 10: not in sync: resp=0x00\n";
        };
        // The complaint that the programmer is not responding does not count as waiting; only a
        // numbered attempt opens the way back.
        QTest::newRow("before the first attempt")
            << QByteArrayList{"avrdude: Version 7.1\n", notResponding} << QString() << false;
        QTest::newRow("first attempt")
            << QByteArrayList{notResponding, attempt(1)}
            << QStringLiteral(
                   "デバイスの応答を待っています（1/10）\n「戻る」ボタンを押すと中止できます。")
            << true;
        // The message takes the number from the latest attempt, and the complaint between the two
        // does not disturb it.
        QTest::newRow("later attempt")
            << QByteArrayList{attempt(1), notResponding, attempt(2)}
            << QStringLiteral(
                   "デバイスの応答を待っています（2/10）\n「戻る」ボタンを押すと中止できます。")
            << true;
        // "Writing" takes back both effects of the wait: the text is emptied and the back button
        // is disabled again, before any hash has come.
        QTest::newRow("the device answers at last")
            << QByteArrayList{attempt(1), "avrdude: AVR device initialized\n", "Writing | "}
            << QString() << false;
        QTest::newRow("the write goes on") << QByteArrayList{attempt(3), "Writing | ", "#"}
                                           << writingMessage + QStringLiteral("..") << false;
        // When one chunk holds both, "Writing" wins. Otherwise the back button would stay open
        // while the flash is being written.
        QTest::newRow("attempt and Writing in one chunk")
            << QByteArrayList{attempt(1) + "Writing | "} << QString() << false;
        // The phase decides here, not the line itself: after "Writing" the same text that opens
        // the way back above changes neither message nor button.
        QTest::newRow("an attempt once the write has begun is no wait")
            << QByteArrayList{"Writing | ", "#", attempt(1)}
            << writingMessage + QStringLiteral("..") << false;
    }
    void waitingForTheDevice() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QString, message);
        QFETCH(bool, backEnabled);

        for (const QByteArray &chunk : chunks)
            feed(chunk);

        QCOMPARE(state().writeMessage, message);
        QCOMPARE(state().backEnabled, backEnabled);
        QVERIFY(!state().nextEnabled);
        QCOMPARE(state().writeHeaderText, QStringLiteral("書き込み中"));
    }

    // Nothing is written until avrdude says "Writing", however long it waits for the device; the
    // end of the write, however it came, ends the phase.
    void phaseFollowsTheWrite() {
        QCOMPARE(state().writePhase, WritePhase::BeforeWriting);
        feed("avrdude stk500_getsync() warning: attempt 1 of 10: not in sync: resp=0x00\n");
        QCOMPARE(state().writePhase, WritePhase::BeforeWriting);
        feed("Writing | ");
        QCOMPARE(state().writePhase, WritePhase::Writing);
        feed("#");
        QCOMPARE(state().writePhase, WritePhase::Writing);

        // Ending aside, the outcome is left at its defaults; the phase has to end even for a stop,
        // which leaves the page's texts alone.
        WriteOutcome stopped;
        stopped.ending = WriteOutcome::Ending::Stopped;
        presenter().showOutcome(stopped);

        QCOMPARE(state().writePhase, WritePhase::None);
    }

    // While the authentication dialog waits, the status line asks for the password, with both
    // buttons still disabled; once it has been answered, the line is cleared for avrdude's.
    void authenticationDialogLine() {
        presenter().showAskingForPortAccess();
        QCOMPARE(state().writeMessage, authenticationDialogMessage);
        QVERIFY(!state().backEnabled && !state().nextEnabled);
        QCOMPARE(state().writeHeaderText, QStringLiteral("書き込み中"));

        presenter().showPortAccessAnswered();
        QCOMPARE(state().writeMessage, QString());

        // An answer never clears a line that is not the dialog's.
        presenter().showAskingForPortAccess();
        // The progress text now stands where the dialog's line was, so the late answer below must
        // recognise that the message is no longer its own.
        feed("Writing | ");
        feed("#");
        presenter().showPortAccessAnswered();
        QCOMPARE(state().writeMessage, writingMessage + QStringLiteral(".."));
    }

    // A device that went away or fell silent ends the write with the way back, whatever avrdude
    // said before it was stopped.
    void endsTheWriteSawForItself_data() {
        QTest::addColumn<WriteOutcome::Ending>("ending");
        QTest::addColumn<QString>("message");
        QTest::newRow("port gone")
            << WriteOutcome::Ending::PortGone
            << QStringLiteral("デバイスとのUSB接続が失われました。戻るボタンを押下しはじめからやり"
                              "直してください。");
        QTest::newRow("silent")
            << WriteOutcome::Ending::Silent
            << QStringLiteral("デバイスが応答しません。戻るボタンを押下しはじめからやり直してくだ"
                              "さい。");
    }
    void endsTheWriteSawForItself() {
        QFETCH(WriteOutcome::Ending, ending);
        QFETCH(QString, message);
        feed("Writing | ");
        feed("#");
        // Exit status and verdict are those of an avrdude that was ended by a signal, SIGTERM
        // being 15. The ending set next has to take precedence, or the page would show the general
        // failure text instead of the one for the lost or silent device.
        WriteOutcome outcome = avrdudeExited(-15, AvrdudeResult::Failed);
        outcome.ending = ending;
        outcome.note = QStringLiteral("What the write saw.");

        // The write printed its own note, which ends the report's log.
        QCOMPARE(presenter().showOutcome(outcome), outcome.note);

        QCOMPARE(state().writeHeaderText, failureTitle);
        QCOMPARE(state().writeMessage, message);
        QVERIFY(state().backEnabled);
        QVERIFY(!state().nextEnabled);
        QCOMPARE(state().writeHint, QString());
        QVERIFY(state().writeOutcome);
        // The page's own variant, not the one for avrdude's failures.
        QVERIFY(!state().writeOutcome->avrdudeFailed());
    }

    // The user who stopped the write has left the page: the texts stay, only the record changes.
    void stoppedWriteOnlyLeavesItsRecord() {
        // An attempt line gives the page a message and an enabled back button, so the checks below
        // would notice if the outcome reset either of them.
        feed("avrdude stk500_getsync() warning: attempt 1 of 10: not in sync: resp=0x00\n");
        // A copy on purpose: a reference would follow the live state, and the comparisons below
        // would compare it with itself.
        const WizardState before = state();
        WriteOutcome outcome = avrdudeExited(-15, AvrdudeResult::Failed);
        outcome.ending = WriteOutcome::Ending::Stopped;

        presenter().showOutcome(outcome);

        QVERIFY(state().writeOutcome);
        QCOMPARE(state().writeOutcome->ending, WriteOutcome::Ending::Stopped);
        QCOMPARE(state().writeHeaderText, before.writeHeaderText);
        QCOMPARE(state().writeMessage, before.writeMessage);
        QCOMPARE(state().backEnabled, before.backEnabled);
        QCOMPARE(state().nextEnabled, before.nextEnabled);
    }

    void writeThatCannotStartOffersTheWayBack() {
        // No outcome is passed, because no write took place; the presenter sets the texts and the
        // way back by itself.
        presenter().showStartFailed();

        QCOMPARE(state().writeHeaderText, errorTitle);
        QCOMPARE(state().writeMessage,
                 QStringLiteral("戻るを押下しはじめからやり直してください。"));
        QVERIFY(state().backEnabled);
        QVERIFY(!state().nextEnabled);
    }

    // A write that ended before avrdude could decide, or without a port, sends the user back.
    void endsBeforeAVerdictSendTheUserBack_data() {
        QTest::addColumn<WriteOutcome::Ending>("ending");
        QTest::newRow("ended early") << WriteOutcome::Ending::Early;
        QTest::newRow("no port") << WriteOutcome::Ending::NoPort;
    }
    void endsBeforeAVerdictSendTheUserBack() {
        QFETCH(WriteOutcome::Ending, ending);
        // Neither an exit status nor a verdict is set, since avrdude gave none. The ending alone
        // has to lead to the error page.
        WriteOutcome outcome;
        outcome.ending = ending;

        presenter().showOutcome(outcome);

        QCOMPARE(state().writeHeaderText, errorTitle);
        QCOMPARE(state().writeMessage, startOver);
        QVERIFY(state().backEnabled);
        QVERIFY(!state().nextEnabled);
        // The outcome is recorded all the same, but it must not count as a failure of avrdude,
        // which never reached a verdict.
        QVERIFY(state().writeOutcome);
        QVERIFY(!state().writeOutcome->avrdudeFailed());
    }

private:
    // Owns the presenter and the state that the accessors above hand out, so references to either
    // end with cleanup.
    std::unique_ptr<WizardFlow> m_wizard;
};

// The tests call the presenter directly and read plain state, so an application object without a
// GUI is enough and no display is needed.
QTEST_GUILESS_MAIN(TestWritingPresenter)
#include "tst_writingpresenter.moc"
