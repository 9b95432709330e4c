#include "common/sharedvariables.h"
#include "consolecapture.h"
#include "device/avrdudeoutput.h"
#include "wizard/mystatefulwidgetstate.h"
#include "writingtexts.h"

#include <QTest>

using namespace pemora;
using namespace pemora::test;

namespace {

// The writing page as the step-3 action leaves it before the write starts.
void prepareForWrite(MyStatefulWidgetState &state) {
    avrdudeLog.clear();
    avrdudeReturnCode.clear();
    state.writeHeaderText = QStringLiteral("書き込み中");
    state.nextEnabled = false;
    state.backEnabled = false;
}

} // namespace

class TestAvrdudeOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classification_data();
    void classification();
    void markersLookAtOneChunk_data();
    void markersLookAtOneChunk();
    void dotsCycleOverSevenChunks();
    void ratioIsNotCapped();
    void bytesAboveAsciiAreReplaced();
};

void TestAvrdudeOutput::classification_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("succeeded");

    const QString lostUsb = QStringLiteral(
        "デバイスとのUSB接続が失われました。戻るボタンを押下しはじめからやり直してください。");
    const QString oldAvrdude = QStringLiteral(
        "古いavrdudeのバージョンです。戻るボタンを押下しはじめからやり直してください。");
    const QString noAnswer =
        QStringLiteral("デバイスが応答しません。戻るボタンを押下しはじめからやり直してください。");

    QTest::newRow("clean write") << 0 << QByteArray("Writing | ####\navrdude done.  Thank you.\n")
                                 << successTitle << successMessage << true;
    QTest::newRow("empty output, exit 0")
        << 0 << QByteArray() << successTitle << successMessage << true;
    QTest::newRow("exit status decides before the phrases")
        << 1 << QByteArray("avrdude: stk500_recv(): programmer is not responding\n") << failureTitle
        << startOver << false;
    QTest::newRow("negative exit status")
        << -9 << QByteArray("Writing | ##") << failureTitle << startOver << false;
    QTest::newRow("lost USB connection, exit 0")
        << 0 << QByteArray("avrdude: ser_recv(): read error: Device not configured\n")
        << failureTitle << lostUsb << false;
    QTest::newRow("lost USB connection on Linux, exit 0")
        << 0
        << QByteArray("avrdude ser_recv() OS error: unable to read: Input/output error\n"
                      "avrdude stk500_recv() error: programmer is not responding\n")
        << failureTitle << lostUsb << false;
    QTest::newRow("too old avrdude")
        << 0
        << QByteArray("avrdude: stk500_getsync(): protocol expects sync byte 0x14 but got 0x6d\n")
        << failureTitle << oldAvrdude << false;
    QTest::newRow("device does not answer, exit 0")
        << 0 << QByteArray("avrdude: stk500_recv(): programmer is not responding\n") << failureTitle
        << noAnswer << false;
    QTest::newRow("first matching phrase wins")
        << 0 << QByteArray("programmer is not responding\nDevice not configured\n") << failureTitle
        << lostUsb << false;
    QTest::newRow("capital Error only")
        << 0 << QByteArray("Error count: 0\n") << successTitle << successMessage << true;
    QTest::newRow("error with exit 0")
        << 0 << QByteArray("avrdude: error: programmer did not respond to page write\n")
        << failureTitle << startOver << false;
}

void TestAvrdudeOutput::classification() {
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, succeeded);

    MyStatefulWidgetState state;
    prepareForWrite(state);
    AvrdudeOutput avrdude(state);
    avrdude.feed(output);
    const double ratioBefore = state.progressRatio;

    ConsoleCapture console;
    avrdude.finish(exitCode);
    const QString printed = console.text();

    QCOMPARE(avrdudeReturnCode, QString::number(exitCode));
    QCOMPARE(avrdudeLog.text(), QString::fromLatin1(output) + QStringLiteral("\nReturn Code:") +
                                    QString::number(exitCode));
    QCOMPARE(state.writeHeaderText, title);
    QCOMPARE(state.writeMessage, message);
    // Exactly one of the two buttons offers a way on.
    QCOMPARE(state.nextEnabled, succeeded);
    QCOMPARE(state.backEnabled, !succeeded);
    QCOMPARE(printed.contains("DEBUG: Upload firmware. Done.\n"), succeeded);
    QCOMPARE(state.progressRatio, ratioBefore);
}

void TestAvrdudeOutput::markersLookAtOneChunk_data() {
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("message");

    QTest::newRow("no marker") << QByteArrayList{"avrdude: Version 7.1\n", "Reading | "} << 0.1
                               << QString();
    QTest::newRow("Writing split across chunks")
        << QByteArrayList{"Wri", "ting | "} << 0.1 << QString();
    QTest::newRow("Writing alone") << QByteArrayList{"Writing | "} << 0.5 << QString();
    QTest::newRow("both markers, Writing first")
        << QByteArrayList{"Writing | ###"} << 0.51 << writingMessage + QStringLiteral("..");
    QTest::newRow("many hashes count once")
        << QByteArrayList{"##################################################"} << 0.11
        << writingMessage + QStringLiteral("..");
    QTest::newRow("hash after Writing resets the ring")
        << QByteArrayList{"#", "#", "Writing | ", "#\n"} << 0.51
        << writingMessage + QStringLiteral("....");
    QTest::newRow("lower-case writing is no marker")
        << QByteArrayList{"writing flash"} << 0.1 << QString();
}

void TestAvrdudeOutput::markersLookAtOneChunk() {
    QFETCH(QByteArrayList, chunks);
    QFETCH(double, ratio);
    QFETCH(QString, message);

    MyStatefulWidgetState state;
    prepareForWrite(state);
    AvrdudeOutput avrdude(state);
    for (const QByteArray &chunk : chunks)
        avrdude.feed(chunk);

    QVERIFY2(qFuzzyCompare(state.progressRatio, ratio),
             qPrintable(QString::number(state.progressRatio)));
    QCOMPARE(state.writeMessage, message);
    QCOMPARE(avrdudeLog.text(), QString::fromLatin1(chunks.join()));
}

void TestAvrdudeOutput::dotsCycleOverSevenChunks() {
    MyStatefulWidgetState state;
    prepareForWrite(state);
    state.progressRatio = 0.5;
    AvrdudeOutput avrdude(state);

    QList<qsizetype> dotCounts;
    for (int i = 0; i < 7; ++i) {
        avrdude.feed(i % 2 ? "#" : "###\n#");
        QVERIFY(state.writeMessage.startsWith(writingMessage));
        dotCounts.append(state.writeMessage.size() - writingMessage.size());
    }

    QCOMPARE(dotCounts, (QList<qsizetype>{2, 3, 4, 5, 1, 2, 3}));
    QVERIFY(qFuzzyCompare(state.progressRatio, 0.57));
}

void TestAvrdudeOutput::ratioIsNotCapped() {
    MyStatefulWidgetState state;
    prepareForWrite(state);
    AvrdudeOutput avrdude(state);
    avrdude.feed("Writing | ");
    for (int i = 0; i < 60; ++i)
        avrdude.feed("#");

    QVERIFY(qFuzzyCompare(state.progressRatio, 1.1));
}

void TestAvrdudeOutput::bytesAboveAsciiAreReplaced() {
    MyStatefulWidgetState state;
    prepareForWrite(state);
    AvrdudeOutput avrdude(state);
    avrdude.feed(QByteArray("Wri\xffting\x80 | \x7f#"));
    avrdude.finish(0);

    QCOMPARE(AvrdudeOutput::decode(QByteArray("a\0\xc3\xa9", 4)),
             QString::fromUtf16(u"a\0\uFFFD\uFFFD", 4));
    QVERIFY(avrdudeLog.text().startsWith(QStringLiteral("Wri\uFFFDting\uFFFD | \x7f#")));
    QVERIFY(qFuzzyCompare(state.progressRatio, 0.11));
    QCOMPARE(state.writeHeaderText, successTitle);
}

QTEST_MAIN(TestAvrdudeOutput)
#include "tst_avrdudeoutput.moc"
