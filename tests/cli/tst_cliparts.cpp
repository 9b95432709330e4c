/*
 * Table-driven Qt tests that feed fixed text to the command line parser, the avrdude progress
 * reader and the terminal driver lookup, so no device or child process is needed. Qt Test runs
 * each test slot once per row of the slot that shares its name plus "_data", and QFETCH pulls the
 * row's columns by name and type. Results are flattened to plain strings or lists before
 * comparing, so a failed row prints readable values. Rows are independent: parsed options and
 * progress state are created anew in each run.
 */
#include "avrdude/avrdudeoutput.h"
#include "cli/givenport.h"
#include "cli/options.h"
#include "cli/writeprogress.h"

#include <QTest>

using namespace pemora;
using namespace pemora::cli;
using namespace std::chrono_literals;

// The parts of the terminal program that decide without a process: what the command line asks,
// what avrdude's output says of the progress, and which drivers are terminals.
class TestCliParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        // "help", "version", "usage", or the options as "port|yes|timeout ms|verbose".
        QTest::addColumn<QString>("expected");
        // No arguments is a valid call. An absent port flattens to the empty text before the first
        // bar, an absent timeout to "none".
        QTest::newRow("guided") << QStringList() << QStringLiteral("|0|none|0");
        QTest::newRow("scripted") << QStringList{QStringLiteral("--port"),
                                                 QStringLiteral("/dev/ttyUSB0"),
                                                 QStringLiteral("--yes"),
                                                 QStringLiteral("--verbose")}
                                  << QStringLiteral("/dev/ttyUSB0|1|none|1");
        // Everything after the equals sign belongs to the value, the space included.
        QTest::newRow("port with an equals sign")
            << QStringList{QStringLiteral("--port=/dev/tty S0")}
            << QStringLiteral("/dev/tty S0|0|none|0");
        // The argument is in seconds and the parsed value in milliseconds: 0.25 becomes 250.
        QTest::newRow("fractional timeout")
            << QStringList{QStringLiteral("--timeout"), QStringLiteral("0.25")}
            << QStringLiteral("|0|250|0");
        // Help takes precedence over valid options before it, so "--yes" is dropped and no Options
        // come back.
        QTest::newRow("help wins") << QStringList{QStringLiteral("--yes"), QStringLiteral("--help")}
                                   << QStringLiteral("help");
        QTest::newRow("version") << QStringList{QStringLiteral("--version")}
                                 << QStringLiteral("version");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--force")} << QStringLiteral("usage");
        QTest::newRow("stray argument")
            << QStringList{QStringLiteral("/dev/ttyUSB0")} << QStringLiteral("usage");
        QTest::newRow("port without a path")
            << QStringList{QStringLiteral("--port")} << QStringLiteral("usage");
        // The word after "-port" is taken as its value even though it starts with a dash, so "-x"
        // becomes the port and is not refused as an unknown option. Parsing then goes on with
        // "-yes".
        QTest::newRow("single dash and a value of its own")
            << QStringList{QStringLiteral("-port"), QStringLiteral("-x"), QStringLiteral("-yes")}
            << QStringLiteral("-x|1|none|0");
        QTest::newRow("options end at a double dash")
            << QStringList{QStringLiteral("--yes"), QStringLiteral("--")}
            << QStringLiteral("|1|none|0");
        // After the double dash "--yes" is a plain argument, and plain arguments are refused just
        // like the stray path above.
        QTest::newRow("argument after a double dash")
            << QStringList{QStringLiteral("--"), QStringLiteral("--yes")}
            << QStringLiteral("usage");
        QTest::newRow("value for a switch")
            << QStringList{QStringLiteral("--verbose=yes")} << QStringLiteral("usage");
        // Help does not rescue a faulty command line: the unknown option still yields the usage
        // error.
        QTest::newRow("unknown option before help")
            << QStringList{QStringLiteral("--force"), QStringLiteral("--help")}
            << QStringLiteral("usage");
        QTest::newRow("empty port")
            << QStringList{QStringLiteral("--port=")} << QStringLiteral("usage");
        // Zero and negative waits are refused, and so is text that is no number. "nan" and "inf"
        // need their own rows because number parsers commonly accept them, and "1e9" shows that a
        // finite value can be too large as well.
        for (const char *timeout : {"0", "-1", "soon", "nan", "inf", "1e9"})
            QTest::newRow(qPrintable(QStringLiteral("timeout %1").arg(timeout)))
                << QStringList{QStringLiteral("--timeout"), QString::fromLatin1(timeout)}
                << QStringLiteral("usage");
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const ParsedCommandLine parsed = parseCommandLine(arguments);
        QString got;
        // The result is a variant, and get_if gives null for an alternative it does not hold. What
        // is neither Options nor InfoRequest counts as a usage error, so a new alternative would
        // land in the last branch unnoticed.
        if (const auto *options = std::get_if<Options>(&parsed))
            got = QStringLiteral("%1|%2|%3|%4")
                      .arg(options->port.value_or(QString()))
                      .arg(int(options->yes))
                      .arg(options->timeout ? QString::number(options->timeout->count())
                                            : QStringLiteral("none"))
                      .arg(int(options->verbose));
        else if (const auto *request = std::get_if<InfoRequest>(&parsed))
            got =
                *request == InfoRequest::Help ? QStringLiteral("help") : QStringLiteral("version");
        else
            got = QStringLiteral("usage");
        QCOMPARE(got, expected);
    }

    // Chunks as avrdude 7.1 writes them, split anywhere; the lines shown, in order.
    void progressFromAvrdudesOutput_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("lines");
        // A full bar has 50 marks, so each mark is worth 2%. The header alone gives the 0% line;
        // ten marks in the same chunk give 20%, and ten more in the next chunk make 40%. The
        // finished "Reading" bar gives no line because no write has begun.
        QTest::newRow("the signature read before the write counts for nothing")
            << QByteArrayList{"Reading | ################################################## | "
                              "100% 0.00s\n",
                              "Writing | ##########", "##########"}
            << QStringList{QStringLiteral("書き込み   0%"), QStringLiteral("書き込み  20%"),
                           QStringLiteral("書き込み  40%")};
        // "Reading" after a write means verification. Its count starts again at zero: five marks
        // are 10%, five more 20%.
        QTest::newRow("write and verification in one chunk, then the rest")
            << QByteArrayList{"Writing | ################################################## | "
                              "100%\nReading | #####",
                              "#####"}
            << QStringList{QStringLiteral("書き込み   0%"), QStringLiteral("書き込み 100%"),
                           QStringLiteral("検証   0%"), QStringLiteral("検証  10%"),
                           QStringLiteral("検証  20%")};
        // Marks must be credited to the bar they stand in. 45 marks make 90%; the second chunk's
        // first five complete the write, and only the two after the new header count for
        // verification, giving 4%.
        QTest::newRow("the write's last marks and the verification's first in one chunk")
            << QByteArrayList{"Writing | " + QByteArray(45, '#'),
                              "##### | 100% 0.51s\n\nReading | ##"}
            << QStringList{QStringLiteral("書き込み   0%"), QStringLiteral("書き込み  90%"),
                           QStringLiteral("書き込み 100%"), QStringLiteral("検証   0%"),
                           QStringLiteral("検証   4%")};
        // The attempt in the last chunk adds no line, as the write has already started by then.
        QTest::newRow("tries before the write, none after it begins")
            << QByteArrayList{"attempt 1 of 10: not in sync: resp=0x00\n",
                              "attempt 2 of 10: not in sync: resp=0x00\nWriting | #",
                              "attempt 3 of 10: not in sync\n"}
            << QStringList{QStringLiteral("待機（1/10）"), QStringLiteral("待機（2/10）"),
                           QStringLiteral("書き込み   0%"), QStringLiteral("書き込み   2%")};
        // Attempts are not merged the way marks are: marks in one chunk give a single percentage,
        // but two attempts in one chunk give two lines.
        QTest::newRow("several tries in one chunk, each shown")
            << QByteArrayList{"attempt 1 of 10: not in sync: resp=0x00\n",
                              "attempt 2 of 10: not in sync: resp=0x00\nattempt 3 of 10: not in "
                              "sync: resp=0x00\n"}
            << QStringList{QStringLiteral("待機（1/10）"), QStringLiteral("待機（2/10）"),
                           QStringLiteral("待機（3/10）")};
        // 60 marks would come to 120% at 2% each, so the percentage has to be capped.
        QTest::newRow("never above a hundred")
            << QByteArrayList{"Writing | " + QByteArray(60, '#')}
            << QStringList{QStringLiteral("書き込み   0%"), QStringLiteral("書き込み 100%")};
    }
    void progressFromAvrdudesOutput() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, lines);
        // One object takes all chunks of a row, since the phase and the marks counted so far must
        // carry over from chunk to chunk. Creating it inside the loop would lose the bar's header
        // after the first chunk.
        WriteProgress progress;
        QStringList shown;
        for (const QByteArray &chunk : chunks)
            shown += progress.take(readAvrdudeChunk(chunk));
        QCOMPARE(shown, lines);
    }

    void terminalDrivers_data() {
        // The column type is unsigned int, and Qt Test insists on the exact type, hence the "u"
        // suffix on each number below.
        QTest::addColumn<unsigned int>("major");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("ttyS") << 4u << true;
        QTest::newRow("/dev/tty") << 5u << true;
        QTest::newRow("pts") << 136u << true;
        QTest::newRow("ttyACM") << 166u << true;
        QTest::newRow("ttyUSB") << 188u << true;
        QTest::newRow("mem") << 1u << false;
        // Being listed as a character device is not enough; the driver must also be a terminal's.
        QTest::newRow("hidraw") << 245u << false;
        // A block device's number is no character driver's.
        QTest::newRow("sd, a block device") << 8u << false;
        // 77 appears nowhere in the listing, and an unknown number counts as no terminal.
        QTest::newRow("not listed") << 77u << false;
    }
    void terminalDrivers() {
        QFETCH(unsigned int, major);
        QFETCH(bool, terminal);
        // Laid out like /proc/devices: numbers are padded to three columns, so some lines start
        // with spaces and others do not. Major 4 stands on three lines, which means one number can
        // have several driver names. The heading "Block devices:" ends the part that matters, and
        // 8 occurs only below it.
        const QByteArray devices = "Character devices:\n  1 mem\n  4 /dev/vc/0\n  4 tty\n"
                                   "  4 ttyS\n  5 /dev/tty\n136 pts\n166 ttyACM\n188 ttyUSB\n"
                                   "245 hidraw\n\nBlock devices:\n  8 sd\n  7 loop\n";
        QCOMPARE(isTerminalDriver(devices, major), terminal);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCliParts)
#include "tst_cliparts.moc"
