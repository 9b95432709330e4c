// Benchmark of the firmware write, run by hand (not a test):
//
//   build/tests/device/bench_write [runs]
//
// (a) the program's write (FirmwareWriter) on the simulated device against the same avrdude command
// run alone on it,
//     as a ratio of the median times, and avrdude alone without verification, for what reading
//     the flash back costs; and the longest time avrdude went without writing anything in the
//     program's writes, against the bound after which the write takes the device for silent;
// (b) a stand-in avrdude that streams its error output in many small writes: total time and the
//     longest stall of the event loop while it streams, for 1 MB and 5 MB, so that a cost that
//     grows with the log shows as a time per MB that grows too.

#include "avrdude/avrdudecommand.h"
#include "consolecapture.h"
#include "environmentoverride.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "scriptfile.h"
#include "simdevice.h"
#include "stallmeter.h"
#include "taskoutcome.h"
#include "wizard/wizardflow.h"
#include "workdirectory.h"
#include "write/firmwarewriter.h"
#include "writingtexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace pemora;
using namespace pemora::test;
using sim::SimDevice;

namespace {

const QString avrdudeProgram = QStringLiteral("/usr/bin/avrdude");
const QString systemAvrdudeConf = QStringLiteral("/etc/avrdude.conf");
constexpr qsizetype streamChunkSize = 64;

void print(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stand-in avrdude's body: size bytes on the error output, one write per chunk, each chunk
// a line of progress marks as avrdude's progress bar would give.
int emitOutput(qsizetype size) {
    QByteArray chunk(streamChunkSize, '#');
    chunk.back() = '\n';
    ::write(STDERR_FILENO, "Writing | ", 10);
    for (qsizetype written = 0; written < size; written += chunk.size()) {
        if (::write(STDERR_FILENO, chunk.constData(), static_cast<size_t>(chunk.size())) < 0)
            return 1;
    }
    return 0;
}

qint64 median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

bool stagePayloads(const QByteArray &configuration, const QByteArray &firmwareHex) {
    return test::WorkDirectory::writePayload(avrdudeConfAssetName, configuration) &&
           test::WorkDirectory::writePayload(firmwareAssetName, firmwareHex);
}

// Measures the longest time avrdude went without writing, from its start to its end.
class QuietMeter {
public:
    explicit QuietMeter(FirmwareWriter &writer) {
        QObject::connect(&writer, &FirmwareWriter::runningChanged, &m_context,
                         [this](bool) { spoke(); });
        QObject::connect(&writer, &FirmwareWriter::progressed, &m_context, [this] { spoke(); });
    }

    qint64 longestQuietMs() const { return m_longest; }

private:
    void spoke() {
        if (m_clock.isValid())
            m_longest = std::max(m_longest, m_clock.elapsed());
        m_clock.start();
    }

    QObject m_context;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

struct WriteTiming {
    qint64 elapsedMs = -1;
    qint64 longestStallMs = 0;
    qsizetype logLength = 0;
    qint64 longestQuietMs = 0;
};

// One write of the program's, with a fresh wizard; an elapsed time of -1 when it did not succeed.
WriteTiming timeWrite(const QString &port) {
    WizardFlow wizard;
    const StallMeter stalls;
    const QuietMeter quiet(wizard.writer());
    // The program's own console lines would drown the figures.
    ConsoleCapture console;
    QElapsedTimer clock;
    clock.start();
    const QString error = test::runToEnd(wizard.writer().write(port)).error;
    WriteTiming timing{clock.elapsed(), stalls.longestGapMs(), wizard.writer().log().text().size(),
                       quiet.longestQuietMs()};
    if (!error.isEmpty() || wizard.state().writeHeaderText != successTitle) {
        print(QStringLiteral("  write failed: ") +
              (error.isEmpty() ? wizard.writer().log().text().right(400) : error));
        timing.elapsedMs = -1;
    }
    return timing;
}

// avrdude alone on a fresh simulated device, run with command (program first) in the folder
// the program runs it in; the elapsed time, or -1 when it did not succeed.
qint64 timeAvrdudeAlone(const std::function<QStringList(const QString &port)> &command) {
    SimDevice device(SimDevice::Mode::Normal);
    if (!device.start())
        return -1;
    QProcess avrdude;
    avrdude.setWorkingDirectory(test::WorkDirectory::avrdudeFolder());
    avrdude.setProcessEnvironment(device.avrdudeEnvironment());
    avrdude.setStandardOutputFile(QProcess::nullDevice());
    avrdude.setStandardErrorFile(QProcess::nullDevice());
    QStringList words = command(device.portPath());
    const QString program = words.takeFirst();
    QElapsedTimer clock;
    clock.start();
    avrdude.start(program, words);
    if (!avrdude.waitForFinished(-1) || avrdude.exitCode() != 0)
        return -1;
    const qint64 elapsed = clock.elapsed();
    device.waitForExit(10000);
    return elapsed;
}

bool compareWithAvrdudeAlone(int runs, const QByteArray &firmwareHex) {
    print(QStringLiteral("(a) write on the simulated device, %1 runs each").arg(runs));
    if (!QFile::exists(avrdudeProgram) || !QFile::exists(systemAvrdudeConf)) {
        print(QStringLiteral("  skipped: avrdude is not installed"));
        return true;
    }
    test::WorkDirectory work;
    if (!test::WorkDirectory::writeFile(QStringLiteral("avrdude"), readFile(avrdudeProgram)) ||
        !stagePayloads(readFile(systemAvrdudeConf), firmwareHex))
        return false;
    const QString firmwareFile = QStringLiteral("Pemora01_V1200.hex");

    QList<qint64> ours;
    qint64 longestQuiet = 0;
    QList<qint64> alone;
    QList<qint64> aloneUnverified;
    for (int run = 0; run < runs; ++run) {
        {
            SimDevice device(SimDevice::Mode::Normal);
            if (!device.start())
                return false;
            const test::EnvironmentOverride environment(device.avrdudeEnvironment());
            const WriteTiming timing = timeWrite(device.portPath());
            if (timing.elapsedMs < 0)
                return false;
            ours.append(timing.elapsedMs);
            longestQuiet = std::max(longestQuiet, timing.longestQuietMs);
            device.waitForExit(10000);
        }
        // The words exactly as the program gives them, on the files it decrypted; then the
        // same without reading the flash back.
        alone.append(timeAvrdudeAlone(
            [&](const QString &port) { return avrdudeCommand(port, firmwareFile); }));
        aloneUnverified.append(timeAvrdudeAlone([&](const QString &port) {
            return avrdudeCommand(port, firmwareFile, Verification::Off);
        }));
        if (alone.contains(-1) || aloneUnverified.contains(-1))
            return false;
    }
    const bool verifies = builtInVerification() == Verification::On;
    print(QStringLiteral("  the program's write (%1): median %2 ms")
              .arg(verifies ? QStringLiteral("verified") : QStringLiteral("not verified"))
              .arg(median(ours)));
    print(QStringLiteral("  avrdude alone, the same words: median %1 ms").arg(median(alone)));
    print(QStringLiteral("  avrdude alone, with -V (no verification): median %1 ms")
              .arg(median(aloneUnverified)));
    print(QStringLiteral("  ratio program / avrdude alone: %1")
              .arg(double(median(ours)) / double(std::max<qint64>(1, median(alone))), 0, 'f', 2));
    print(
        QStringLiteral("  verification costs: %1 ms").arg(median(alone) - median(aloneUnverified)));
    print(QStringLiteral("  longest quiet spell of avrdude in the program's writes: %1 ms "
                         "(silence bound %2 ms)")
              .arg(longestQuiet)
              .arg(FirmwareWriter::defaultSilenceBound.count()));
    return true;
}

bool streamThroughStandIn(const QString &self) {
    print(QStringLiteral("(b) stand-in avrdude streaming in %1-byte writes").arg(streamChunkSize));
    test::WorkDirectory work;
    if (!stagePayloads("configuration\n", ":00000001FF\n"))
        return false;
    for (const qsizetype megabytes : {1, 5}) {
        const qsizetype size = megabytes * 1000 * 1000;
        const QByteArray script =
            "exec '" + self.toLocal8Bit() + "' --emit " + QByteArray::number(size) + "\n";
        if (!test::writeScript(test::WorkDirectory::avrdudeFolder() + QStringLiteral("avrdude"),
                               script))
            return false;
        const WriteTiming timing = timeWrite(QStringLiteral("/dev/null"));
        const qint64 elapsed = timing.elapsedMs;
        if (elapsed < 0)
            return false;
        print(QStringLiteral("  %1 MB: total %2 ms (%3 ms per MB), log %4 characters, "
                             "longest event-loop stall %5 ms")
                  .arg(megabytes)
                  .arg(elapsed)
                  .arg(elapsed / megabytes)
                  .arg(timing.logLength)
                  .arg(timing.longestStallMs));
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc == 3 && qstrcmp(argv[1], "--emit") == 0)
        return emitOutput(QByteArray(argv[2]).toLongLong());

    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    const QByteArray firmwareHex =
        readFile(QStringLiteral(PEMORA_SOURCE_DIR "/assets/firmware/demo-firmware.hex"));

    if (!compareWithAvrdudeAlone(runs, firmwareHex) ||
        !streamThroughStandIn(QCoreApplication::applicationFilePath())) {
        print(QStringLiteral("benchmark failed"));
        return 1;
    }
    return 0;
}
