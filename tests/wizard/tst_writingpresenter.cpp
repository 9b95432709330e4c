#include "common/sharedvariables.h"
#include "consolecapture.h"
#include "sharedvariables.h"
#include "wizard/wizardstate.h"
#include "wizard/writingpresenter.h"
#include "writingtexts.h"

#include <QTest>

using namespace pemora;
using namespace pemora::test;

Q_DECLARE_METATYPE(pemora::AvrdudeResult)
Q_DECLARE_METATYPE(pemora::FailureCause)

// What the writing page shows as the write goes: the presenter's words on the wizard's state.
class TestWritingPresenter : public QObject {
    Q_OBJECT

private:
    // The writing page as the step-3 action leaves it before the write starts.
    void startWrite() {
        m_presenter->showStarting();
        m_state->currentStep = Step::Writing;
    }

    void feed(const QByteArray &chunk) { m_presenter->showProgress(readAvrdudeChunk(chunk)); }

private Q_SLOTS:
    void init() {
        m_shared.emplace();
        m_state = std::make_unique<WizardState>();
        m_presenter = std::make_unique<WritingPresenter>(*m_state);
        startWrite();
    }
    void cleanup() {
        m_presenter.reset();
        m_state.reset();
        m_shared.reset();
    }

    void startingClearsWhatAnEarlierWriteLeft() {
        avrdudeLog.assign(QStringLiteral("earlier"));
        avrdudeReturnCode = QStringLiteral("1");
        m_state->writeHint = QStringLiteral("earlier hint");
        m_state->nextEnabled = m_state->backEnabled = true;

        m_presenter->showStarting();

        QCOMPARE(avrdudeLog.text(), QString());
        QCOMPARE(avrdudeReturnCode, QString());
        QCOMPARE(m_state->writeHint, QString());
        QCOMPARE(m_state->writeHeaderText, QStringLiteral("書き込み中"));
        QVERIFY(!m_state->nextEnabled);
        QVERIFY(!m_state->backEnabled);
    }

    void outcomes_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<AvrdudeResult>("result");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");

        QTest::newRow("success") << 0 << AvrdudeResult::Succeeded << successTitle << successMessage;
        QTest::newRow("failed") << 1 << AvrdudeResult::Failed << failureTitle << startOver;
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
        const double ratioBefore = m_state->progressRatio;

        ConsoleCapture console;
        m_presenter->showOutcome(exitCode, AvrdudeOutcome{result, FailureCause::None}, QString());
        const QStringList printed = console.lines();

        const bool succeeded = result == AvrdudeResult::Succeeded;
        QCOMPARE(avrdudeReturnCode, QString::number(exitCode));
        QCOMPARE(avrdudeLog.text(), QStringLiteral("avrdude: Version 7.1\n\nReturn Code:") +
                                        QString::number(exitCode));
        QCOMPARE(m_state->writeHeaderText, title);
        QCOMPARE(m_state->writeMessage, message);
        // Exactly one of the two buttons offers a way on.
        QCOMPARE(m_state->nextEnabled, succeeded);
        QCOMPARE(m_state->backEnabled, !succeeded);
        QCOMPARE(m_state->writeHint, QString());
        QCOMPARE(printed, succeeded ? QStringList{QStringLiteral("DEBUG: Upload firmware. Done.")}
                                    : QStringList());
        QCOMPARE(m_state->progressRatio, ratioBefore);
    }

    void hints_data() {
        QTest::addColumn<FailureCause>("cause");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("hint");

        QTest::newRow("no permission, port of dialout")
            << FailureCause::PortPermissionDenied << "dialout"
            << QStringLiteral("ヒント: シリアルポートを開く権限がありません。ユーザーを dialout "
                              "グループに追加し（sudo usermod -aG dialout $USER）、ログインし直し"
                              "てから、もう一度お試しください。");
        QTest::newRow("no permission, port of uucp")
            << FailureCause::PortPermissionDenied << "uucp"
            << QStringLiteral("ヒント: シリアルポートを開く権限がありません。ユーザーを uucp "
                              "グループに追加し（sudo usermod -aG uucp $USER）、ログインし直して"
                              "から、もう一度お試しください。");
        QTest::newRow("no permission, group unknown")
            << FailureCause::PortPermissionDenied << QString()
            << QStringLiteral("ヒント: シリアルポートを開く権限がありません。ユーザーを dialout "
                              "グループに追加し（sudo usermod -aG dialout $USER）、ログインし直し"
                              "てから、もう一度お試しください。");
        QTest::newRow("port busy")
            << FailureCause::PortBusy << "dialout"
            << QStringLiteral("ヒント: シリアルポートが他のアプリケーションで使用中です。シリアル"
                              "モニターなど、ポートを使うアプリケーションを閉じてから、もう一度お"
                              "試しください。");
        QTest::newRow("port gone")
            << FailureCause::PortMissing << "dialout"
            << QStringLiteral("ヒント: デバイスが見つかりません。USBケーブルを抜き差ししてから、"
                              "はじめからやり直してください。");
        QTest::newRow("flash read back differs")
            << FailureCause::VerificationMismatch << "dialout"
            << QStringLiteral(
                   "ヒント: 書き込んだ内容を読み出して照合したところ、一致しませんでし"
                   "た。別のUSBケーブルやUSB端子に替えて、はじめからやり直してください。");
        QTest::newRow("nothing known") << FailureCause::None << "dialout" << QString();
    }
    void hints() {
        QFETCH(FailureCause, cause);
        QFETCH(QString, group);
        QFETCH(QString, hint);

        ConsoleCapture console;
        m_presenter->showOutcome(1, AvrdudeOutcome{AvrdudeResult::Failed, cause}, group);
        const QStringList printed = console.lines();

        // The hint comes on top of the failure's own texts.
        QCOMPARE(m_state->writeHeaderText, failureTitle);
        QCOMPARE(m_state->writeMessage, startOver);
        QCOMPARE(m_state->writeHint, hint);
        QCOMPARE(printed, hint.isEmpty() ? QStringList()
                                         : QStringList{QStringLiteral("DEBUG: Hint: ") + hint});
    }

    void progress_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("message");

        QTest::newRow("no marker")
            << QByteArrayList{"avrdude: Version 7.1\n", "Reading | "} << 0.1 << QString();
        QTest::newRow("Writing split across chunks")
            << QByteArrayList{"Wri", "ting | "} << 0.1 << QString();
        QTest::newRow("Writing alone") << QByteArrayList{"Writing | "} << 0.5 << QString();
        QTest::newRow("both markers, Writing first")
            << QByteArrayList{"Writing | ###"} << 0.51 << writingMessage + QStringLiteral("..");
        QTest::newRow("many hashes count once")
            << QByteArrayList{QByteArray(50, '#')} << 0.11 << writingMessage + QStringLiteral("..");
        QTest::newRow("hash after Writing resets the ring")
            << QByteArrayList{"#", "#", "Writing | ", "#\n"} << 0.51
            << writingMessage + QStringLiteral("....");
        // Reading the signature comes before the write and is no verification.
        QTest::newRow("Reading before the write")
            << QByteArrayList{"Reading | ###", "Writing | ", "#"} << 0.51
            << writingMessage + QStringLiteral("...");
        QTest::newRow("Reading and then Writing in one chunk")
            << QByteArrayList{"Reading | ## | 100%\nWriting | ", "#"} << 0.52
            << writingMessage + QStringLiteral("...");
        QTest::newRow("verification begins, dots go on")
            << QByteArrayList{"Writing | ", "##", "#\n", "Reading | "} << 0.52
            << verifyingMessage + QStringLiteral("...");
        QTest::newRow("verification marks")
            << QByteArrayList{"Writing | ", "##\n", "Reading | ", "#", "#"} << 0.53
            << verifyingMessage + QStringLiteral("....");
        QTest::newRow("Writing and then Reading in one chunk")
            << QByteArrayList{"Writing | ## | 100%\nReading | #"} << 0.51
            << verifyingMessage + QStringLiteral("..");
        QTest::newRow("Reading split across chunks")
            << QByteArrayList{"Writing | ", "Rea", "ding | "} << 0.5 << QString();
    }
    void progress() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(double, ratio);
        QFETCH(QString, message);

        for (const QByteArray &chunk : chunks)
            feed(chunk);

        QVERIFY2(qFuzzyCompare(m_state->progressRatio, ratio),
                 qPrintable(QString::number(m_state->progressRatio)));
        QCOMPARE(m_state->writeMessage, message);
        QCOMPARE(avrdudeLog.text(), QString::fromLatin1(chunks.join()));
    }

    void dotsCycleOverSevenChunks() {
        m_state->progressRatio = 0.5;
        QList<qsizetype> dotCounts;
        for (int i = 0; i < 7; ++i) {
            feed(i % 2 ? "#" : "###\n#");
            QVERIFY(m_state->writeMessage.startsWith(writingMessage));
            dotCounts.append(m_state->writeMessage.size() - writingMessage.size());
        }

        QCOMPARE(dotCounts, (QList<qsizetype>{2, 3, 4, 5, 1, 2, 3}));
        QVERIFY(qFuzzyCompare(m_state->progressRatio, 0.57));
    }

    void ratioIsNotCapped() {
        feed("Writing | ");
        for (int i = 0; i < 60; ++i)
            feed("#");
        QVERIFY(qFuzzyCompare(m_state->progressRatio, 1.1));
    }

    void writeThatCannotStartOffersTheWayBack() {
        m_presenter->showStartFailed();

        QCOMPARE(m_state->writeHeaderText, errorTitle);
        QCOMPARE(m_state->writeMessage,
                 QStringLiteral("戻るを押下しはじめからやり直してください。"));
        QVERIFY(m_state->backEnabled);
        QVERIFY(!m_state->nextEnabled);
    }

    void earlyEndPutsTheReasonOnALineOfItsOwn_data() {
        QTest::addColumn<QString>("logBefore");
        QTest::addColumn<QString>("logAfter");
        QTest::newRow("empty log") << QString() << "Input file not found.";
        QTest::newRow("log ends mid-line") << "Writing | ##"
                                           << "Writing | ##\nInput file not found.";
        QTest::newRow("log ends with a line break")
            << "avrdude: Version 7.1\n"
            << "avrdude: Version 7.1\nInput file not found.";
    }
    void earlyEndPutsTheReasonOnALineOfItsOwn() {
        QFETCH(QString, logBefore);
        QFETCH(QString, logAfter);
        avrdudeLog.assign(logBefore);

        m_presenter->showEarlyEnd(QStringLiteral("Input file not found."));

        QCOMPARE(avrdudeLog.text(), logAfter);
        QCOMPARE(m_state->writeHeaderText, errorTitle);
        QCOMPARE(m_state->writeMessage, startOver);
        QVERIFY(m_state->backEnabled);
        QVERIFY(!m_state->nextEnabled);
        QCOMPARE(avrdudeReturnCode, QString());
    }

private:
    std::optional<SharedVariablesFixture> m_shared;
    std::unique_ptr<WizardState> m_state;
    std::unique_ptr<WritingPresenter> m_presenter;
};

QTEST_GUILESS_MAIN(TestWritingPresenter)
#include "tst_writingpresenter.moc"
