/*
 * Compares the argument list that avrdudeCommand builds for a port, an image file and a
 * verification choice with a complete expected list, so a missing, extra or misplaced word fails a
 * row. Nothing is run.
 */
#include "avrdude/avrdudecommand.h"

#include <QTest>

using namespace pemora;

Q_DECLARE_METATYPE(pemora::Verification)

// The words avrdude gets, in avrdude's order; "-V" only where the flash is not to be read back.
class TestAvrdudeCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void words_data() {
        QTest::addColumn<Verification>("verification");
        QTest::addColumn<QStringList>("words");

        QTest::newRow("verified")
            << Verification::On
            << QStringList{
                   "./avrdude",      "-Cavrdude.conf", "-v", "-patmega3208",         "-carduino",
                   "-P/dev/tty 'x'", "-b115200",       "-D", "-Uflash:w:image.hex:i"};
        QTest::newRow("not verified")
            << Verification::Off
            << QStringList{
                   "./avrdude", "-Cavrdude.conf", "-v",       "-V", "-patmega3208",
                   "-carduino", "-P/dev/tty 'x'", "-b115200", "-D", "-Uflash:w:image.hex:i"};
    }
    void words() {
        QFETCH(Verification, verification);
        QFETCH(QStringList, words);

        // The port name holds a space and quotes on purpose: it must come back inside the single
        // word -P/dev/tty 'x', with no quoting or escaping added and no split at the space.
        QCOMPARE(avrdudeCommand(QStringLiteral("/dev/tty 'x'"), QStringLiteral("image.hex"),
                                verification),
                 words);
    }

    // The build verifies unless it was configured not to.
    void verifiedByDefault() {
#if PEMORA_TEST_VERIFY_WRITE
        QCOMPARE(builtInVerification(), Verification::On);
#else
        QCOMPARE(builtInVerification(), Verification::Off);
#endif
    }
};

QTEST_GUILESS_MAIN(TestAvrdudeCommand)
#include "tst_avrdudecommand.moc"
