/*
 * Checks how a version is read from a firmware file name and that the verdict on support agrees
 * with it. The rows show the rule: a run of three or four ASCII digits with another character on
 * both sides, of which the first digit, the second and the rest become the three parts. Each name
 * goes through isUnsupportedFirmwareVersion(), whose console output is captured, and through
 * firmwareVersionIn().
 */
#include "consolecapture.h"
#include "payload/assetnames.h"
#include "payload/versioncheck.h"

#include <QTest>

using namespace pemora;

class TestVersionCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shippedNameIsSupported() {
        ConsoleCapture console;
        // Called without a name, it is expected to judge the shipped one: the line printed shows
        // the same 1.2.00 that firmwareAssetName gives below.
        const bool unsupported = isUnsupportedFirmwareVersion();
        QCOMPARE(console.lines(), {QStringLiteral("DEBUG: Firmware version string 1.2.00")});
        QCOMPARE(unsupported, false);
        QCOMPARE(firmwareVersionIn(firmwareAssetName), QStringLiteral("1.2.00"));
    }

    // An empty version means none is found: the result is "unsupported" and nothing is printed.
    void versionOfName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");

        QTest::newRow("three digits")
            << QStringLiteral("Pemora01_V120.enc") << QStringLiteral("1.2.0");
        // The digits are split as text, not read as a number: 0999 becomes 0, 9 and 99.
        QTest::newRow("leading zero stays")
            << QStringLiteral("Pemora01_V0999.enc") << QStringLiteral("0.9.99");
        QTest::newRow("two digits") << QStringLiteral("Pemora01_V12.enc") << QString();
        QTest::newRow("five digits") << QStringLiteral("Pemora01_V12000.enc") << QString();
        QTest::newRow("run ends the name") << QStringLiteral("Pemora01_V1200") << QString();
        QTest::newRow("run opens the name") << QStringLiteral("1200_x.enc") << QString();
        QTest::newRow("last of two runs wins")
            << QStringLiteral("V100_V1200.enc") << QStringLiteral("1.2.00");
        // The underscore closes 123 and is used up, so 456 has no opening character and the first
        // run stays the last one found.
        QTest::newRow("closing character cannot open the next run")
            << QStringLiteral("V123_456.enc") << QStringLiteral("1.2.3");
        QTest::newRow("two separators find the second run")
            << QStringLiteral("V123__456.enc") << QStringLiteral("4.5.6");
        QTest::newRow("full-width digits are no digits")
            << QStringLiteral(u"Pemora01_V\uff11\uff12\uff10\uff10.enc") << QString();
        QTest::newRow("Arabic-Indic digits are no digits")
            << QStringLiteral(u"Pemora01_V\u0661\u0662\u0660\u0660.enc") << QString();
        // The escape takes four hex digits, so the name holds a full-width one followed by 200,
        // and only 200 counts.
        QTest::newRow("a full-width digit bounds an ASCII run")
            << QStringLiteral(u"Pemora01_V\uff11200.enc") << QStringLiteral("2.0.0");
        QTest::newRow("characters beyond 16 bits bound the run")
            << QStringLiteral(u"Pemora01_V\U0001F6001200\U0001F600.enc")
            << QStringLiteral("1.2.00");
    }

    void versionOfName() {
        QFETCH(QString, name);
        QFETCH(QString, version);

        ConsoleCapture console;
        const bool unsupported = isUnsupportedFirmwareVersion(name);
        const QStringList lines = console.lines();

        QCOMPARE(unsupported, version.isEmpty());
        // An empty cell stands for no value at all; an optional holding an empty string would not
        // match.
        QCOMPARE(firmwareVersionIn(name),
                 version.isEmpty() ? std::optional<QString>() : std::optional<QString>(version));
        QCOMPARE(lines,
                 version.isEmpty()
                     ? QStringList()
                     : QStringList{QStringLiteral("DEBUG: Firmware version string ") + version});
    }
};

QTEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
