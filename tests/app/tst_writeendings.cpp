#include "app/mainwindow.h"
#include "avrdude/avrdudecommand.h"
#include "childprocesses.h"
#include "common/appexit.h"
#include "consolecapture.h"
#include "environmentoverride.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "programfixture.h"
#include "reportfields.h"
#include "simdevice.h"
#include "stagehold.h"
#include "wizard/wizardflow.h"
#include "wizarddriver.h"
#include "write/firmwarewriter.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace pemora;
using sim::SimDevice;

namespace {

// How the test ends the write.
enum class Ending {
    // It is left to run to avrdude's verdict, or to its own early end.
    Verdict,
    // "戻る" while avrdude waits for the device.
    BackInTheWait,
    // The window closed while the payloads are decrypted, before avrdude starts: no question, the
    // program ends at once.
    CloseBeforeAvrdude,
    // The window closed while nothing is written yet: no question, the program ends.
    CloseInTheWait,
    // The window closed while avrdude writes, and "終了する" chosen.
    QuitWhileWriting,
    // A signal while nothing is written yet.
    SignalInTheWait,
    // A signal while avrdude writes.
    SignalWhileWriting,
    // The window closed while avrdude reads the flash back, and "終了する" chosen.
    QuitWhileVerifying,
    // A signal while avrdude reads the flash back.
    SignalWhileVerifying,
};

const QString nothingWritten =
    QStringLiteral("まだ何も書き込んでいないため、Pemora01のファームウェアは元のままです。");
const QString notCompletelyWritten =
    QStringLiteral("ファームウェアが最後まで書き込まれていないため、Pemora01が正しく動かないこと"
                   "があります。もう一度アップデートしてください。");
const QString nothingWrittenNote = QStringLiteral("the write is stopped; nothing was written.");
const QString notCompletelyWrittenNote =
    QStringLiteral("the write is interrupted and the firmware is not completely written. Update "
                   "the Pemora01 again.");

// Spoils the staged firmware once staging has written it, so that its decryption fails.
bool spoilTheStagedFirmware() {
    const QString staged = workDirectory() + QStringLiteral("avrdude/") + firmwareAssetName;
    const qint64 size = QFileInfo(QStringLiteral(":/assets/avrdude/") + firmwareAssetName).size();
    if (!QTest::qWaitFor([&] { return QFileInfo(staged).size() == size; }, 10000))
        return false;
    QFile file(staged);
    return file.open(QIODevice::WriteOnly) && file.write("spoilt") == 6;
}

// What the test does while the write is held at a stage.
enum class Injection { Stop, Close, Signal, Deletion };

} // namespace

Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Injection)
Q_DECLARE_METATYPE(WriteOutcome::Ending)

// Every way a write ends leaves one report, filed before the program ends, whose title and message
// say how it ended and whose log ends with the note the console printed: the real program with
// the real avrdude on the simulated device.
class TestWriteEndings : public QObject {
    Q_OBJECT

private:
    const WizardState &state() { return m_program->driver().state(); }
    FirmwareWriter &writer() { return m_program->driver().flow().writer(); }

    QStringList reports() const {
        return QDir(m_home->path() + QStringLiteral("/.local/state/pemora01-updater"))
            .entryList(QDir::Files);
    }

    void end(Ending how, int signalNumber) {
        switch (how) {
        case Ending::Verdict:
            return;
        case Ending::BackInTheWait:
            m_program->driver().press("backButton");
            return;
        case Ending::CloseBeforeAvrdude:
        case Ending::CloseInTheWait:
            QVERIFY(!m_program->window().close());
            // Nor does closing again while the program ends ask anything.
            QVERIFY(!m_program->window().close());
            QVERIFY(!m_program->window().findChild<QMessageBox *>());
            return;
        case Ending::QuitWhileWriting:
        case Ending::QuitWhileVerifying: {
            QVERIFY(!m_program->window().close());
            auto *question = m_program->window().findChild<QMessageBox *>("quitQuestion");
            QVERIFY(question);
            QTest::mouseClick(question->findChild<QAbstractButton *>("quitButton"), Qt::LeftButton);
            return;
        }
        case Ending::SignalInTheWait:
        case Ending::SignalWhileWriting:
        case Ending::SignalWhileVerifying:
            QCOMPARE(::kill(::getpid(), signalNumber), 0);
            return;
        }
    }

    // Waits for the moment the row ends the write at.
    void waitForTheMoment(Ending how) {
        switch (how) {
        case Ending::Verdict:
            return;
        case Ending::BackInTheWait:
            // Back is offered once avrdude has tried to reach the device.
            QTRY_VERIFY_WITH_TIMEOUT(state().backEnabled, 20000);
            QCOMPARE(state().writePhase, WritePhase::BeforeWriting);
            return;
        case Ending::CloseBeforeAvrdude:
            // The press has started the write, held while it decrypts, short of avrdude.
            QTRY_VERIFY(writer().stage() == FirmwareWriter::Stage::Decrypting);
            QCOMPARE(state().writePhase, WritePhase::BeforeWriting);
            QVERIFY(!writer().running());
            return;
        case Ending::CloseInTheWait:
        case Ending::SignalInTheWait:
            QTRY_VERIFY_WITH_TIMEOUT(writer().running(), 20000);
            QCOMPARE(state().writePhase, WritePhase::BeforeWriting);
            return;
        case Ending::QuitWhileWriting:
        case Ending::SignalWhileWriting:
            QTRY_COMPARE_WITH_TIMEOUT(state().writePhase, WritePhase::Writing, 30000);
            return;
        case Ending::QuitWhileVerifying:
        case Ending::SignalWhileVerifying:
            QTRY_COMPARE_WITH_TIMEOUT(state().writePhase, WritePhase::Verifying, 30000);
            return;
        }
    }

private Q_SLOTS:
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), m_home->path());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), QString());
        m_environment = std::make_unique<test::EnvironmentOverride>(environment);
        m_program = std::make_unique<ProgramFixture>();
        QVERIFY(m_program->start(std::make_unique<MainWindow>()));
        QVERIFY(QTest::qWaitForWindowExposed(&m_program->window()));
    }
    void cleanup() {
        m_program.reset();
        m_environment.reset();
        m_home.reset();
    }

    void everyEndingFilesOneTrueReport_data() {
        QTest::addColumn<SimDevice::Mode>("mode");
        QTest::addColumn<Ending>("how");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // The note that the console prints and the report's log ends with; an ending the write
        // itself saw names only how its note begins.
        QTest::addColumn<QString>("note");

        QTest::newRow("verdict: written")
            << SimDevice::Mode::Normal << Ending::Verdict << 0 << QStringLiteral("書き込み完了")
            << QStringLiteral("ファームウェアの書き込みが正しく終了しました。")
            << QStringLiteral("Upload firmware. Done.");
        QTest::newRow("verdict: avrdude failed")
            << SimDevice::Mode::Badsync << Ending::Verdict << 0 << QStringLiteral("書き込み失敗")
            << QStringLiteral("ファームウェアの書き込みに失敗しました。")
            << QStringLiteral("Upload firmware. Failed (avrdude's exit status 1).");
        QTest::newRow("ended early: the firmware cannot be decrypted")
            << SimDevice::Mode::Normal << Ending::Verdict << 0
            << QStringLiteral("エラーが発生しました")
            << QStringLiteral("戻るボタンを押下しはじめからやり直してください。")
            << QStringLiteral("The write ended early: ");
        QTest::newRow("back in the wait")
            << SimDevice::Mode::Silent << Ending::BackInTheWait << 0
            << QStringLiteral("書き込み中止（書き込み前）")
            << QStringLiteral("デバイスの応答を待っている間に「戻る」ボタンで中止しました。") +
                   nothingWritten
            << QStringLiteral("Back button clicked while avrdude waits for the device: avrdude "
                              "is stopped; nothing was written.");
        // A write left before anything was written, and one left while avrdude wrote: the
        // message and the note open with how, and close with what that means for the device.
        const auto leftBeforeWriting = [](const char *row, SimDevice::Mode mode, Ending how,
                                          int signalNumber, const QString &message,
                                          const QString &note) {
            QTest::newRow(row) << mode << how << signalNumber
                               << QStringLiteral("書き込み中止（書き込み前）")
                               << message + nothingWritten << note + nothingWrittenNote;
        };
        const auto leftWhileWriting = [](const char *row, Ending how, int signalNumber,
                                         const QString &message, const QString &note) {
            QTest::newRow(row) << SimDevice::Mode::Stall << how << signalNumber
                               << QStringLiteral("書き込み中止（書き込み途中）")
                               << message + notCompletelyWritten << note + notCompletelyWrittenNote;
        };
        const QString quitBeforeWriting =
            QStringLiteral("書き込みを始める前にアプリケーションを終了しました。");
        const QString closedBeforeWriting =
            QStringLiteral("Window closed before avrdude began writing: ");
        leftBeforeWriting("window closed before avrdude starts", SimDevice::Mode::Normal,
                          Ending::CloseBeforeAvrdude, 0, quitBeforeWriting, closedBeforeWriting);
        leftBeforeWriting("window closed in the wait", SimDevice::Mode::Silent,
                          Ending::CloseInTheWait, 0, quitBeforeWriting, closedBeforeWriting);
        leftWhileWriting("quit chosen while writing", Ending::QuitWhileWriting, 0,
                         QStringLiteral("書き込みの途中でアプリケーションを終了しました。"),
                         QStringLiteral("Quit chosen during the write: "));
        // Left while avrdude reads the flash back: the firmware is complete, only not verified.
        const QString writtenNotVerified =
            QStringLiteral("ファームウェアは最後まで書き込みましたが、検証は終わっていません。もう"
                           "一度アップデートして検証してください。");
        const QString writtenNotVerifiedNote =
            QStringLiteral("the verification is interrupted: the firmware is completely written "
                           "but not verified. Update the Pemora01 again to verify it.");
        const auto leftWhileVerifying = [&](const char *row, Ending how, int signalNumber,
                                            const QString &message, const QString &note) {
            QTest::newRow(row) << SimDevice::Mode::Normal << how << signalNumber
                               << QStringLiteral("書き込み済み（検証未完了）")
                               << message + writtenNotVerified << note + writtenNotVerifiedNote;
        };
        leftWhileVerifying("quit chosen while verifying", Ending::QuitWhileVerifying, 0,
                           QStringLiteral("検証の途中でアプリケーションを終了しました。"),
                           QStringLiteral("Quit chosen during the verification: "));
        leftWhileVerifying("SIGTERM while verifying", Ending::SignalWhileVerifying, SIGTERM,
                           QStringLiteral("検証の途中で、終了シグナル（SIGTERM）を受けたため、中止"
                                          "しました。"),
                           QStringLiteral("SIGTERM received during the verification: "));
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
            const QString signalName = InterruptSignals::signalName(number);
            leftBeforeWriting(
                qPrintable(signalName + QStringLiteral(" in the wait")), SimDevice::Mode::Silent,
                Ending::SignalInTheWait, number,
                QStringLiteral(
                    "書き込みを始める前に、終了シグナル（%1）を受けたため、中止しました。")
                    .arg(signalName),
                QStringLiteral("%1 received before avrdude began writing: ").arg(signalName));
            leftWhileWriting(
                qPrintable(signalName + QStringLiteral(" while writing")),
                Ending::SignalWhileWriting, number,
                QStringLiteral("書き込みの途中で、終了シグナル（%1）を受けたため、中止しました。")
                    .arg(signalName),
                QStringLiteral("%1 received during the write: ").arg(signalName));
        }
    }
    void everyEndingFilesOneTrueReport() {
        QFETCH(SimDevice::Mode, mode);
        QFETCH(Ending, how);
        QFETCH(int, signalNumber);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, note);
        const bool quits = how != Ending::Verdict && how != Ending::BackInTheWait;
        std::optional<qsizetype> reportsAtTheEnd;
        const ExitHandler fixtureEnds = setExitHandler([&](int status) {
            reportsAtTheEnd = reports().size();
            fixtureEnds(status);
        });
        const auto restore = qScopeGuard([&fixtureEnds] { setExitHandler(fixtureEnds); });
        ConsoleCapture console;
        SimDevice device(mode);
        // Slow enough a read-back to leave the write while avrdude verifies.
        if (how == Ending::QuitWhileVerifying || how == Ending::SignalWhileVerifying)
            device.setReadDelay(300);
        m_program->driver().runToTheDetectedDevice(device);
        if (QTest::currentTestFailed())
            return;
        if (note.startsWith(QStringLiteral("The write ended early")))
            QVERIFY(spoilTheStagedFirmware());
        const QSet<qint64> before = test::childProcesses();
        QSignalSpy ended(&m_program->driver().flow(), &WizardFlow::writeEnded);
        // Nothing else keeps the write from reaching avrdude within the press.
        StageHold decrypting(FirmwareWriter::Stage::Decrypting);
        const auto release = qScopeGuard([&decrypting] { decrypting.release(); });
        if (how == Ending::CloseBeforeAvrdude)
            decrypting.holdWritesOf(writer());

        m_program->driver().press("nextButton");
        waitForTheMoment(how);
        if (QTest::currentTestFailed())
            return;
        end(how, signalNumber);
        decrypting.release();
        if (quits)
            QTRY_VERIFY_WITH_TIMEOUT(m_program->exitStatus().has_value(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
        const QStringList printed = console.lines();

        QCOMPARE(reports().size(), 1);
        if (quits) {
            QCOMPARE(*m_program->exitStatus(), MainWindow::quitDuringWriteStatus);
            // Filed before the program was asked to end.
            QCOMPARE(reportsAtTheEnd, std::optional<qsizetype>(1));
        } else {
            QVERIFY(!m_program->exitStatus());
        }
        QFile file(QDir(m_home->path() + QStringLiteral("/.local/state/pemora01-updater"))
                       .filePath(reports().first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(file.readAll());
        const QMap<QString, QString> fields = test::reportFields(report);
        QCOMPARE(fields["Title"], title);
        QCOMPARE(fields["Message"], message);
        const QString lastLine = test::reportLog(report).chopped(1).section(u'\n', -1);
        QVERIFY2(lastLine.startsWith(note), qPrintable(report));
        QVERIFY2(printed.contains(QStringLiteral("DEBUG: ") + lastLine),
                 qPrintable(printed.join(u'\n')));
        // No avrdude of the write is left behind, nor started afterwards.
        QTRY_VERIFY((test::childProcesses() - before).isEmpty());
        QVERIFY(!writer().running());
    }

    // A stop, a close, a signal and the window's end, each while the write is held at one of its
    // stages: before avrdude has verified the flash the write ends once, as left; once avrdude
    // has verified it or has ended, it ends once, written, whatever comes; and a write whose
    // writer is gone ends without a word. avrdude's own run is not held, only the write's steps.
    void everyInjectionAtEachStageEndsOnce_data() {
        QTest::addColumn<FirmwareWriter::Stage>("stage");
        QTest::addColumn<Injection>("injection");
        // The report's title; empty for a bare stop, which names no way of leaving and leaves the
        // page's title.
        QTest::addColumn<QString>("title");
        QTest::addColumn<WriteOutcome::Ending>("ending");
        using Stage = FirmwareWriter::Stage;
        const QMetaEnum stages = QMetaEnum::fromType<Stage>();
        const QString written = QStringLiteral("書き込み完了");
        const QString stopped = QStringLiteral("書き込み中止（書き込み前）");
        const auto row = [&stages](Stage stage, const char *injection) {
            return &QTest::addRow("%s at %s", injection, stages.valueToKey(int(stage)));
        };
        for (const Stage stage :
             {Stage::Staging, Stage::Decrypting, Stage::AskingForAccess, Stage::RunningAvrdude}) {
            *row(stage, "stop") << stage << Injection::Stop << QString()
                                << WriteOutcome::Ending::Stopped;
            *row(stage, "close") << stage << Injection::Close << stopped
                                 << WriteOutcome::Ending::Stopped;
            *row(stage, "SIGTERM")
                << stage << Injection::Signal << stopped << WriteOutcome::Ending::Stopped;
            *row(stage, "deletion")
                << stage << Injection::Deletion << QString() << WriteOutcome::Ending::Stopped;
        }
        for (const Stage stage : {Stage::VerifiedAndExiting, Stage::GivingBack}) {
            *row(stage, "stop") << stage << Injection::Stop << written
                                << WriteOutcome::Ending::AvrdudeExited;
            *row(stage, "close") << stage << Injection::Close << written
                                 << WriteOutcome::Ending::AvrdudeExited;
            *row(stage, "SIGTERM")
                << stage << Injection::Signal << written << WriteOutcome::Ending::AvrdudeExited;
            *row(stage, "deletion")
                << stage << Injection::Deletion << QString() << WriteOutcome::Ending::AvrdudeExited;
        }
    }
    void everyInjectionAtEachStageEndsOnce() {
        QFETCH(FirmwareWriter::Stage, stage);
        QFETCH(Injection, injection);
        QFETCH(QString, title);
        QFETCH(WriteOutcome::Ending, ending);
        if (stage == FirmwareWriter::Stage::VerifiedAndExiting &&
            builtInVerification() == Verification::Off)
            QSKIP("This build has avrdude write without verifying.");
        StageHold hold(stage);
        SimDevice device(SimDevice::Mode::Normal);
        m_program->driver().runToTheDetectedDevice(device);
        if (QTest::currentTestFailed())
            return;
        hold.holdWritesOf(writer());
        const QSet<qint64> before = test::childProcesses();
        QList<WriteOutcome> endings;
        connect(&writer(), &FirmwareWriter::finished, this,
                [&endings](const WriteOutcome &outcome) { endings.append(outcome); });
        QSignalSpy ended(&m_program->driver().flow(), &WizardFlow::writeEnded);
        const auto releaseAnyway = qScopeGuard([&hold] { hold.release(); });
        ConsoleCapture console;

        m_program->driver().press("nextButton");
        QTRY_VERIFY_WITH_TIMEOUT(hold.held(), 30000);
        switch (injection) {
        case Injection::Stop:
            writer().stop();
            break;
        case Injection::Close:
            QVERIFY(!m_program->window().close());
            QVERIFY(!m_program->window().findChild<QMessageBox *>());
            break;
        case Injection::Signal:
            QCOMPARE(::kill(::getpid(), SIGTERM), 0);
            // Taken in while the write is still held: one read only once the write has ended
            // would end the program as the signal does.
            QTRY_VERIFY(console.text().contains(QStringLiteral("DEBUG: SIGTERM received")));
            break;
        case Injection::Deletion:
            m_program->destroyWindow();
            break;
        }
        hold.release();

        if (injection == Injection::Deletion) {
            // Nothing is left to tell, and no avrdude of the write is left behind.
            QTRY_VERIFY((test::childProcesses() - before).isEmpty());
            QVERIFY(endings.isEmpty());
            QVERIFY(reports().isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
        QTRY_VERIFY((test::childProcesses() - before).isEmpty());
        QCOMPARE(endings.size(), 1);
        QCOMPARE(endings.first().ending, ending);
        QVERIFY(!writer().inProgress());
        QCOMPARE(reports().size(), 1);
        QFile file(QDir(m_home->path() + QStringLiteral("/.local/state/pemora01-updater"))
                       .filePath(reports().first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QMap<QString, QString> fields = test::reportFields(QString::fromUtf8(file.readAll()));
        if (!title.isEmpty())
            QCOMPARE(fields["Title"], title);
        const bool written = ending == WriteOutcome::Ending::AvrdudeExited;
        const bool quits = injection == Injection::Close || injection == Injection::Signal;
        if (!quits) {
            QVERIFY(!m_program->exitStatus());
        } else {
            QTRY_VERIFY(m_program->exitStatus().has_value());
            QCOMPARE(*m_program->exitStatus(),
                     written ? MainWindow::writtenStatus : MainWindow::quitDuringWriteStatus);
        }
        if (written) {
            QCOMPARE(fields["Exit status"], QStringLiteral("0"));
            QVERIFY(device.waitForExit(10000));
        }
        // A second ending would come with the turns of the event loop after the first.
        QTest::qWait(0);
        QCOMPARE(endings.size(), 1);
        QCOMPARE(ended.size(), 1);
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<test::EnvironmentOverride> m_environment;
    std::unique_ptr<ProgramFixture> m_program;
};

QTEST_MAIN(TestWriteEndings)
#include "tst_writeendings.moc"
