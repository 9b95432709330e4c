#include "cli/exitstatus.h"
#include "cliprocess.h"
#include "fakeports.h"
#include "intelhex.h"
#include "reportfields.h"
#include "simdevice.h"
#include "wizard/wizardtexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <stdlib.h>
#include <unistd.h>

using namespace pemora;
using sim::SimDevice;

namespace {

// What --port names in a row of the table.
enum class Target { SimulatedDevice, PseudoTerminal, RegularFile, MissingPath, NoPort };

QString text(const QByteArray &output) {
    return QString::fromUtf8(output);
}

} // namespace

Q_DECLARE_METATYPE(Target)

// pemora01-updater-cli as it is installed beside the window's program, run by a user at a
// terminal or by a script, with the real avrdude on the simulated device and the fake
// libserialport listing the ports. No display: it must not need one.
class TestCli : public QObject {
    Q_OBJECT

private:
    // The program's environment: its own temporary and state folders, no display, no system bus
    // (no test keeps the machine awake), and what avrdude needs to reach the simulated device.
    QProcessEnvironment environment(const SimDevice *device = nullptr) const {
        QProcessEnvironment environment =
            device ? device->avrdudeEnvironment() : QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), m_temporary->path());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_state->path());
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/pemora-test-bus"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // The shim preloaded for avrdude reaches the program first; a sanitized build allows it.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":verify_asan_link_order=0"));
        return environment;
    }

    void startDevice(SimDevice &device, int pageDelayMs = 0) {
        device.setPageDelay(pageDelayMs);
        QVERIFY2(device.start(), qPrintable(device.errorString()));
    }

    // The image the program decrypted for avrdude, as the device's flash should hold it.
    std::optional<QByteArray> shippedImage() const {
        QFile hex(m_temporary->filePath(
            QStringLiteral("Pemora01FirmwareUpdater/avrdude/Pemora01_V1200.hex")));
        if (!hex.open(QIODevice::ReadOnly))
            return std::nullopt;
        return sim::intelHexToImage(hex.readAll());
    }

    // The one report the run left.
    QString report() const {
        const QDir folder(m_state->filePath(QStringLiteral("pemora01-updater")));
        const QStringList reports = folder.entryList(QDir::Files);
        if (reports.size() != 1)
            return QString();
        QFile file(folder.filePath(reports.first()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void waitForOutput(const CliProcess &cli, const QString &expected, int timeoutMs = 30000) {
        QTRY_VERIFY2_WITH_TIMEOUT(text(cli.output()).contains(expected),
                                  qPrintable(text(cli.output()).right(1500)), timeoutMs);
    }

private Q_SLOTS:
    void init() {
        m_temporary = std::make_unique<QTemporaryDir>();
        m_state = std::make_unique<QTemporaryDir>();
        m_ports = std::make_unique<FakePorts>();
        m_ports->setPorts({QStringLiteral("/dev/ttyS0")});
    }
    void cleanup() {
        m_ports.reset();
        m_state.reset();
        m_temporary.reset();
    }

    // The window's steps at a terminal: every question answered with the Enter key, the device
    // plugged in between the two listings, the progress redrawn in place.
    void guidedRunThroughATerminal() {
        SimDevice device(SimDevice::Mode::Normal);
        startDevice(device);
        CliProcess cli;
        cli.start(CliProcess::Output::Terminal, {}, environment(&device));

        waitForOutput(cli, texts::cliPreparedPrompt);
        QVERIFY(text(cli.output()).contains(texts::switchOnInstruction));
        cli.type("\n");
        waitForOutput(cli, texts::cliPortsBefore.arg(QStringLiteral("/dev/ttyS0")));
        waitForOutput(cli, texts::cliConnectedPrompt);
        m_ports->setPorts({QStringLiteral("/dev/ttyS0"), device.portPath()});
        cli.type("\n");
        waitForOutput(cli, texts::deviceFound);
        waitForOutput(cli, texts::cliStartPrompt);
        cli.type("\n");

        QCOMPARE(cli.waitForExit(60000), int(cli::Written));
        const QString shown = text(cli.output());
        QVERIFY2(shown.contains(texts::doneMessage), qPrintable(shown.right(1500)));
        QVERIFY(shown.contains(QStringLiteral("\r\x1b[K") + texts::cliVerifyingPhase +
                               QStringLiteral(" 100%")));
        QVERIFY(shown.contains(texts::reportLine.arg(QString())));
        QVERIFY(device.waitForExit(10000));
        QCOMPARE(device.flashImage(), shippedImage());
        QCOMPARE(test::reportFields(report())[QStringLiteral("Port")], device.portPath());
    }

    // Scripts: nothing asked, output into a pipe with no control sequence, and each way a run
    // can end with its own exit status.
    void scriptedRuns_data() {
        QTest::addColumn<Target>("target");
        QTest::addColumn<SimDevice::Mode>("mode");
        QTest::addColumn<QStringList>("extraArguments");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QStringList>("shown");
        const auto normal = SimDevice::Mode::Normal;
        QTest::newRow("written byte-exact")
            << Target::SimulatedDevice << normal << QStringList() << int(cli::Written)
            << QStringList{texts::doneTitle, texts::doneMessage, texts::reportLine.arg(QString())};
        QTest::newRow("one byte stored wrong, found by verification")
            << Target::SimulatedDevice << SimDevice::Mode::Corrupt << QStringList()
            << int(cli::WriteFailed)
            << QStringList{texts::failedTitle, texts::startOverMessage, texts::verificationHint};
        // avrdude tries, gets no answer, and the write fails as it would on a silent device.
        QTest::newRow("a terminal that is not the device")
            << Target::PseudoTerminal << normal << QStringList() << int(cli::WriteFailed)
            << QStringList{texts::failedTitle};
        QTest::newRow("a regular file")
            << Target::RegularFile << normal << QStringList() << int(cli::UsageError)
            << QStringList{texts::cliPortNotSerial};
        QTest::newRow("a missing path") << Target::MissingPath << normal << QStringList()
                                        << int(cli::NoDevice) << QStringList{texts::cliPortMissing};
        QTest::newRow("no new port within the timeout")
            << Target::NoPort << normal
            << QStringList{QStringLiteral("--timeout"), QStringLiteral("1.5")} << int(cli::NoDevice)
            << QStringList{texts::lookingForDevice, texts::cliSearchTimedOut.arg(1.5)};
        QTest::newRow("usage error")
            << Target::NoPort << normal
            << QStringList{QStringLiteral("--timeout"), QStringLiteral("0")} << int(cli::UsageError)
            << QStringList{QStringLiteral("--help")};
    }
    void scriptedRuns() {
        QFETCH(Target, target);
        QFETCH(SimDevice::Mode, mode);
        QFETCH(QStringList, extraArguments);
        QFETCH(int, exitStatus);
        QFETCH(QStringList, shown);

        SimDevice device(mode);
        QStringList arguments{QStringLiteral("--yes")};
        int master = -1;
        const QString file = m_temporary->filePath(QStringLiteral("not-a-port"));
        switch (target) {
        case Target::SimulatedDevice:
            startDevice(device);
            arguments << QStringLiteral("--port") << device.portPath();
            break;
        case Target::PseudoTerminal:
            master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
            arguments << QStringLiteral("--port") << QString::fromLocal8Bit(::ptsname(master));
            break;
        case Target::RegularFile:
            QVERIFY(QFile(file).open(QIODevice::WriteOnly));
            arguments << QStringLiteral("--port") << file;
            break;
        case Target::MissingPath:
            arguments << QStringLiteral("--port") << file;
            break;
        case Target::NoPort:
            break;
        }
        const auto closeMaster = qScopeGuard([master] {
            if (master >= 0)
                ::close(master);
        });
        CliProcess cli;
        // The terminal that is not the device behaves as a USB serial port, as the device's does.
        cli.start(CliProcess::Output::Pipe, arguments + extraArguments, environment(&device));

        QCOMPARE(cli.waitForExit(150000), exitStatus);
        const QString output = text(cli.output());
        // A line about the path given names it.
        for (const QString &line : shown)
            QVERIFY2(output.contains(QString(line).replace(QStringLiteral("%1"), file)),
                     qPrintable(line + QStringLiteral("\n---\n") + output.right(2000)));
        QVERIFY2(!output.contains(u'\x1b') && !output.contains(u'\r'), qPrintable(output));
        if (target == Target::SimulatedDevice && mode == SimDevice::Mode::Normal) {
            QVERIFY(device.waitForExit(10000));
            QCOMPARE(device.flashImage(), shippedImage());
            QVERIFY(output.contains(texts::cliWritingPhase + QStringLiteral(" 100%")));
        }
    }

    // Leaving at a terminal: before the write nothing is written and the program ends at once;
    // while avrdude writes, one Ctrl-C only warns, a second within the grace period stops it, and
    // a dropped connection's SIGHUP lets the write finish.
    void leaving_data() {
        QTest::addColumn<QByteArrayList>("keys");
        QTest::addColumn<int>("hangUps");
        QTest::addColumn<bool>("duringTheWrite");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reportTitle");
        QTest::newRow("Ctrl-C at the first question")
            << QByteArrayList{"\x03"} << 0 << false << int(cli::Interrupted)
            << texts::cliStoppedBeforeWriting.arg(QStringLiteral("SIGINT")) << QString();
        QTest::newRow("Ctrl-C once while writing")
            << QByteArrayList{"\x03"} << 0 << true << int(cli::Written) << texts::cliWriteWillFinish
            << texts::doneTitle;
        QTest::newRow("Ctrl-C twice while writing")
            << QByteArrayList{"\x03", "\x03"} << 0 << true << int(cli::Interrupted)
            << texts::interruptedTitle << texts::interruptedTitle;
        QTest::newRow("SIGHUP while writing")
            << QByteArrayList() << 1 << true << int(cli::Written)
            << texts::cliSignalDuringWrite.arg(QStringLiteral("SIGHUP")) << texts::doneTitle;
    }
    void leaving() {
        QFETCH(QByteArrayList, keys);
        QFETCH(int, hangUps);
        QFETCH(bool, duringTheWrite);
        QFETCH(int, exitStatus);
        QFETCH(QString, shown);
        QFETCH(QString, reportTitle);

        SimDevice device(SimDevice::Mode::Normal);
        // Slow enough to act while the flash is written.
        startDevice(device, 200);
        CliProcess cli;
        if (duringTheWrite) {
            cli.start(CliProcess::Output::Terminal,
                      {QStringLiteral("--port"), device.portPath(), QStringLiteral("--yes")},
                      environment(&device));
            waitForOutput(cli, texts::cliWritingPhase + u' ');
        } else {
            cli.start(CliProcess::Output::Terminal, {}, environment(&device));
            waitForOutput(cli, texts::cliPreparedPrompt);
        }
        // A person's second Ctrl-C comes after the first has been answered; two at once would
        // be one pending signal.
        for (qsizetype key = 0; key < keys.size(); ++key) {
            if (key > 0)
                waitForOutput(cli, texts::cliWriteWillFinish);
            cli.type(keys.at(key));
        }
        for (int hangUp = 0; hangUp < hangUps; ++hangUp)
            QCOMPARE(::kill(pid_t(cli.pid()), SIGHUP), 0);

        QCOMPARE(cli.waitForExit(60000), exitStatus);
        const QString output = text(cli.output());
        QVERIFY2(output.contains(shown), qPrintable(output.right(2000)));
        // The terminal's echo of a typed Ctrl-C is erased at once: it sticks to no line.
        const QString echo = QStringLiteral("^C");
        for (qsizetype at = output.indexOf(echo); at >= 0; at = output.indexOf(echo, at + 1))
            QVERIFY2(output.mid(at + echo.size()).startsWith(QStringLiteral("\r\x1b[K")),
                     qPrintable(output.mid(at, 200)));
        QCOMPARE(test::reportFields(report()).value(QStringLiteral("Title")), reportTitle);
        if (exitStatus == cli::Written) {
            QVERIFY(device.waitForExit(10000));
            QCOMPARE(device.flashImage(), shippedImage());
        } else if (!duringTheWrite) {
            QCOMPARE(device.flashImage(), std::nullopt);
        }
    }

    // Ctrl-C twice while avrdude reads the flash back: the firmware is complete but unchecked,
    // and the run says so, as its own ending, in its lines and its report.
    void interruptedVerification() {
        SimDevice device(SimDevice::Mode::Normal);
        device.setReadDelay(200);
        startDevice(device);
        CliProcess cli;
        cli.start(CliProcess::Output::Terminal,
                  {QStringLiteral("--port"), device.portPath(), QStringLiteral("--yes")},
                  environment(&device));
        waitForOutput(cli, texts::cliVerifyingPhase + u' ');
        cli.type("\x03");
        waitForOutput(cli, texts::cliWriteWillFinish);
        cli.type("\x03");

        QCOMPARE(cli.waitForExit(60000), int(cli::Interrupted));
        const QString output = text(cli.output());
        QVERIFY2(output.contains(texts::writtenNotVerifiedTitle), qPrintable(output.right(2000)));
        QVERIFY(
            output.contains(texts::signalDuringVerificationMessage.arg(QStringLiteral("SIGINT"))));
        const QMap<QString, QString> fields = test::reportFields(report());
        QCOMPARE(fields.value(QStringLiteral("Title")), texts::writtenNotVerifiedTitle);
        QCOMPARE(fields.value(QStringLiteral("Message")),
                 texts::signalDuringVerificationMessage.arg(QStringLiteral("SIGINT")));
        QVERIFY(output.contains(texts::cliWritingPhase + QStringLiteral(" 100%")));
    }

    // A Ctrl-C that comes while the write is held at each of its stages, not timed against the
    // output: before avrdude has written anything it stops the write, which ends once, as
    // stopped; once avrdude has verified the flash or has ended, no Ctrl-C, not even two, nor one
    // that comes as the verdict is printed, changes the verdict or the exit status.
    void interruptAtEachStage_data() {
        QTest::addColumn<QByteArray>("stage");
        QTest::addColumn<int>("interrupts");
        QTest::addColumn<bool>("afterTheVerdict");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("title");
        for (const char *stage : {"Staging", "Decrypting", "AskingForAccess", "RunningAvrdude"})
            QTest::addRow("Ctrl-C while %s", stage)
                << QByteArray(stage) << 1 << false << int(cli::Interrupted) << texts::stoppedTitle;
        for (const char *stage : {"VerifiedAndExiting", "GivingBack"})
            QTest::addRow("Ctrl-C twice while %s", stage)
                << QByteArray(stage) << 2 << false << int(cli::Written) << texts::doneTitle;
        QTest::newRow("Ctrl-C as the verdict is printed")
            << QByteArray() << 0 << true << int(cli::Written) << texts::doneTitle;
    }
    void interruptAtEachStage() {
        QFETCH(QByteArray, stage);
        QFETCH(int, interrupts);
        QFETCH(bool, afterTheVerdict);
        QFETCH(int, exitStatus);
        QFETCH(QString, title);
        SimDevice device(SimDevice::Mode::Normal);
        startDevice(device);
        QTemporaryDir hold;
        QProcessEnvironment environment = this->environment(&device);
        environment.insert(QStringLiteral("PEMORA_HOLD_AT"), QString::fromLatin1(stage));
        environment.insert(QStringLiteral("PEMORA_HOLD_DIR"), hold.path());
        if (afterTheVerdict)
            environment.insert(QStringLiteral("PEMORA_SIGINT_AFTER_VERDICT"), QStringLiteral("1"));
        CliProcess cli;
        cli.setProgram(QStringLiteral(HELD_CLI_PROGRAM));
        cli.start(CliProcess::Output::Pipe,
                  {QStringLiteral("--yes"), QStringLiteral("--port"), device.portPath()},
                  environment);

        if (!stage.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hold.filePath(QStringLiteral("held"))), 30000);
            for (int interrupt = 0; interrupt < interrupts; ++interrupt)
                QCOMPARE(::kill(pid_t(cli.pid()), SIGINT), 0);
            QVERIFY(QFile(hold.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly));
        }

        const int status = cli.waitForExit(60000);
        const QString output = text(cli.output());
        QVERIFY2(status == exitStatus, qPrintable(QString::number(status) + u'\n' + output));
        // One ending: one title line, the report's.
        QCOMPARE(output.count(texts::stoppedTitle + u'\n') +
                     output.count(texts::doneTitle + u'\n') +
                     output.count(texts::interruptedTitle + u'\n'),
                 1);
        QVERIFY2(output.contains(title + u'\n'), qPrintable(output.right(2000)));
        QCOMPARE(test::reportFields(report()).value(QStringLiteral("Title")), title);
        if (exitStatus == cli::Written) {
            QCOMPARE(test::reportFields(report()).value(QStringLiteral("Exit status")),
                     QStringLiteral("0"));
            QVERIFY(device.waitForExit(10000));
            QCOMPARE(device.flashImage(), shippedImage());
        } else {
            QCOMPARE(device.flashImage(), std::nullopt);
        }
    }

    // Each kind of usage error in one Japanese line on standard error, with no English word
    // inside it: only option names, paths and the program's own name are written in Latin letters.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--force")}
                                        << texts::cliUnknownOption.arg(QStringLiteral("--force"));
        QTest::newRow("unknown option with a value")
            << QStringList{QStringLiteral("-x=1")}
            << texts::cliUnknownOption.arg(QStringLiteral("-x"));
        QTest::newRow("stray argument")
            << QStringList{QStringLiteral("/dev/ttyUSB0")}
            << texts::cliUnexpectedArgument.arg(QStringLiteral("/dev/ttyUSB0"));
        QTest::newRow("missing port")
            << QStringList{QStringLiteral("--port")} << texts::cliPortNeedsPath;
        QTest::newRow("empty port")
            << QStringList{QStringLiteral("--port=")} << texts::cliPortNeedsPath;
        QTest::newRow("value for a switch")
            << QStringList{QStringLiteral("--yes=1")}
            << texts::cliUnexpectedValue.arg(QStringLiteral("--yes"), QStringLiteral("1"));
        QTest::newRow("missing timeout")
            << QStringList{QStringLiteral("--timeout")} << texts::cliTimeoutNeedsSeconds;
        QTest::newRow("bad timeout")
            << QStringList{QStringLiteral("--timeout"), QStringLiteral("-1")}
            << texts::cliTimeoutNotSeconds.arg(QStringLiteral("-1"));
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        CliProcess cli;
        cli.start(CliProcess::Output::Pipe, arguments, environment());
        QCOMPARE(cli.waitForExit(10000), int(cli::UsageError));
        const QString output = text(cli.output());
        QCOMPARE(output,
                 texts::cliUsageError.arg(reason, QStringLiteral("pemora01-updater-cli")) + u'\n');
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z0-9_./=-]+"));
        static const QRegularExpression threeLetters(QStringLiteral("[A-Za-z]{3,}"));
        for (const QRegularExpressionMatch &word : latinWord.globalMatch(output)) {
            const QString token = word.captured();
            const bool named = token.startsWith(u'-') || token.contains(u'/') ||
                               token.startsWith(QStringLiteral("pemora01-updater-cli"));
            QVERIFY2(named || !token.contains(threeLetters), qPrintable(output));
        }
    }

    void helpAndVersion_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("shown");
        QTest::newRow("help") << QStringLiteral("--help") << QStringLiteral("130");
        QTest::newRow("version") << QStringLiteral("--version")
                                 << QStringLiteral("Pemora01 Update App 1.2.00\n");
    }
    void helpAndVersion() {
        QFETCH(QString, option);
        QFETCH(QString, shown);
        CliProcess cli;
        cli.start(CliProcess::Output::Pipe, {option}, environment());
        QCOMPARE(cli.waitForExit(10000), int(cli::Written));
        QVERIFY(text(cli.output()).contains(shown));
    }

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<FakePorts> m_ports;
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
