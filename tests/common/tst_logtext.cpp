#include "common/logtext.h"

#include <QTest>

using namespace pemora;

class TestLogText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // How a write that ended early puts its reason into the log.
    void lineStandsOnALineOfItsOwn_data() {
        QTest::addColumn<QString>("logBefore");
        QTest::addColumn<QString>("logAfter");
        QTest::newRow("empty log") << QString() << "Input file not found.";
        QTest::newRow("log ends mid-line") << "Writing | ##"
                                           << "Writing | ##\nInput file not found.";
        QTest::newRow("log ends with a line break")
            << "avrdude: Version 7.1\n"
            << "avrdude: Version 7.1\nInput file not found.";
    }
    void lineStandsOnALineOfItsOwn() {
        QFETCH(QString, logBefore);
        QFETCH(QString, logAfter);
        LogText log;
        log.assign(logBefore);
        const quint64 epoch = log.epoch();

        log.appendLine(QStringLiteral("Input file not found."));

        QCOMPARE(log.text(), logAfter);
        // Extended, not replaced: a view shows only the new tail.
        QCOMPARE(log.epoch(), epoch);
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_logtext.moc"
