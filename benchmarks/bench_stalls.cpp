// The longest time the window's event loop went without serving its events, in the program's own
// window (offscreen) with the simulated device and the real avrdude:
//
//   bench_stalls [-silent]     (PEMORA_BENCH_RUNS runs of each case, 3 by default)
//
// (a) a whole update, from the first page to the last;
// (b) a write whose stand-in avrdude streams 5 MB of progress lines, from the press that starts
//     it until its report is whole: the end of such a write judges and files the whole log;
// (c) "戻る" on a write whose device stalled midway, from the press that starts the write, through
//     the watchdog's stop, until the first page shows again;
// (d) closing the window while avrdude writes, from the close until the program ends;
// (e) the same with a stand-in avrdude that ignores the request to end, as one stuck in the
//     kernel on a device would: only the kill after the bound ends it.
//
// One line per case: the longest stall of all runs, their median and each run's. The waits here
// run the event loop without sleeping (QTest's would add naps of their own to the figures).
#include "app/mainwindow.h"
#include "consolecapture.h"
#include "environmentoverride.h"
#include "longwrite.h"
#include "payload/assetnames.h"
#include "payload/decryptfile.h"
#include "payload/staging.h"
#include "payload/workdirectory.h"
#include "programfixture.h"
#include "scriptfile.h"
#include "simdevice.h"
#include "stallmeter.h"
#include "wizard/pages/wizardview.h"
#include "wizard/steps.h"
#include "wizard/wizardflow.h"
#include "write/firmwarewriter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace pemora;
using sim::SimDevice;

namespace {

constexpr qsizetype longLogBytes = 5 * 1000 * 1000;
constexpr int waitLimitMs = 120000;
// Above a double click, so that a press is never taken for the second click of one.
constexpr int pageSettleMs = 600;

bool waitFor(const std::function<bool()> &done) {
    return runLoopUntil(done, waitLimitMs);
}

void pause(int ms) {
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() >= ms; });
}

qint64 median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

int runs() {
    return std::max(1, qEnvironmentVariableIntValue("PEMORA_BENCH_RUNS"));
}

// One run's longest stall, and the most processor time the loop spent in one stall.
struct Stall {
    qint64 wallMs = -1;
    qint64 processorMs = -1;
};

Stall stallOf(const StallMeter &meter) {
    return {meter.longestGapMs(), meter.longestBusyMs()};
}

QString figures(const QList<qint64> &values) {
    QStringList each;
    for (const qint64 value : values)
        each.append(QString::number(value));
    return QStringLiteral("%1 ms (median %2 ms; runs: %3)")
        .arg(*std::max_element(values.begin(), values.end()))
        .arg(median(values))
        .arg(each.join(QStringLiteral(", ")));
}

void printCase(const char *name, const QList<Stall> &stalls) {
    QList<qint64> wall;
    QList<qint64> processor;
    for (const Stall &stall : stalls) {
        wall.append(stall.wallMs);
        processor.append(stall.processorMs);
    }
    std::printf("%s: longest stall %s; processor time in one stall at most %s\n", name,
                qPrintable(figures(wall)), qPrintable(figures(processor)));
    std::fflush(stdout);
}

// The avrdude configuration and the firmware image decrypted as the write does.
QCoro::Task<> decryptPayloads() {
    co_await decryptFile(QStringLiteral("avrdude/") + avrdudeConfAssetName,
                         QStringLiteral("avrdude/avrdude.conf"));
    co_await decryptFile(QStringLiteral("avrdude/") + firmwareAssetName,
                         QStringLiteral("avrdude/firmware.hex"));
}

QCoro::Task<> noteTheEnd(QCoro::Task<> task, std::shared_ptr<bool> ended) {
    co_await std::move(task);
    *ended = true;
}

// The longest stall from the start of the task to its end; none when it did not end. A task
// starts as it is made, so the meter comes first.
Stall longestStallOf(const std::function<QCoro::Task<>()> &start) {
    const StallMeter meter;
    const auto ended = std::make_shared<bool>(false);
    noteTheEnd(start(), ended);
    return waitFor([&] { return *ended; }) ? stallOf(meter) : Stall{};
}

} // namespace

class BenchStalls : public QObject {
    Q_OBJECT

private:
    WizardFlow &flow() { return m_program->driver().flow(); }
    const WizardState &state() { return flow().state(); }
    QAbstractButton *button(const char *name) { return m_program->driver().button(name); }
    WizardView *view() { return m_program->window().findChild<WizardView *>(); }
    QWidget *shownPage() { return view()->findChild<QStackedLayout *>()->currentWidget(); }

    // A fresh program, its window shown, with a home of its own for the reports.
    bool startProgram() {
        m_program.reset();
        m_home = std::make_unique<QTemporaryDir>();
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), m_home->path());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), QString());
        m_environment = std::make_unique<test::EnvironmentOverride>(environment);
        m_program = std::make_unique<ProgramFixture>();
        return m_program->start(std::make_unique<MainWindow>()) &&
               QTest::qWaitForWindowExposed(&m_program->window());
    }

    // Presses the button as a user does, once it can be pressed and its page has settled;
    // beforeClick runs just before the click.
    bool press(
        const char *name, const std::function<void()> &beforeClick = [] {}) {
        QAbstractButton *target = button(name);
        if (!waitFor(
                [&] { return target->isVisible() && target->isEnabled() && !view()->settling(); }))
            return false;
        pause(pageSettleMs);
        beforeClick();
        QTest::mouseClick(target, Qt::LeftButton);
        return true;
    }

    // From the first page, or the second, to the detected device, plugged in when the
    // connection page asks.
    bool runToTheDetectedDevice(SimDevice &device) {
        m_program->ports().setPorts({QStringLiteral("/dev/ttyS0")});
        if (state().currentStep == Step::Introduction && (!press("nextButton") || !waitFor([&] {
                return state().currentStep == Step::Preparation;
            })))
            return false;
        if (!press("nextButton") ||
            !waitFor([&] { return state().currentStep == Step::Connection; }))
            return false;
        if (!device.start())
            return false;
        const QProcessEnvironment avrdudeEnvironment = device.avrdudeEnvironment();
        for (const char *name : {"LD_PRELOAD", "PTYSHIM_UNPLUG_MARKER"})
            qputenv(name, avrdudeEnvironment.value(QLatin1String(name)).toUtf8());
        m_program->ports().setPorts({QStringLiteral("/dev/ttyS0"), device.portPath()});
        return press("nextButton") &&
               waitFor([&] { return state().devicePort.has_value() && state().nextEnabled; });
    }

    bool writeEnded() { return state().writeOutcome.has_value() && !state().reportPath.isEmpty(); }

    // The report has its last line, avrdude's return code or the ending's note below it.
    bool reportWhole() {
        QFile report(state().reportPath);
        if (!report.open(QIODevice::ReadOnly))
            return false;
        report.seek(std::max<qint64>(0, report.size() - 4096));
        return report.readAll().contains("Return Code:");
    }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<test::EnvironmentOverride> m_environment;
    std::unique_ptr<ProgramFixture> m_program;

private Q_SLOTS:
    void cleanup() {
        m_program.reset();
        m_environment.reset();
        m_home.reset();
    }

    // With the staging of the shipped payloads and their decryption, again, each on its own after
    // the update: each stays on the event loop as long as it holds the loop for less than the
    // bound.
    void wholeUpdate() {
        QList<Stall> stalls;
        QList<Stall> stagingStalls;
        QList<Stall> decryptionStalls;
        for (int run = 0; run < runs(); ++run) {
            const ConsoleCapture console;
            QVERIFY(startProgram());
            SimDevice device(SimDevice::Mode::Normal);
            const StallMeter meter;
            QVERIFY(runToTheDetectedDevice(device));
            QVERIFY(press("nextButton"));
            QVERIFY(waitFor([&] { return writeEnded() && state().nextEnabled; }));
            QVERIFY(reportWhole());
            QVERIFY(press("nextButton"));
            QVERIFY(waitFor([&] { return state().currentStep == Step::End; }));
            stalls.append(stallOf(meter));
            device.waitForExit(10000);
            stagingStalls.append(longestStallOf(stageAssets));
            decryptionStalls.append(longestStallOf(decryptPayloads));
        }
        printCase("(a) a whole update", stalls);
        printCase("(a) of it, staging the shipped payloads alone", stagingStalls);
        printCase("(a) of it, decrypting them alone", decryptionStalls);
    }

    void endOfALongWrite() {
        QList<Stall> stalls;
        for (int run = 0; run < runs(); ++run) {
            const ConsoleCapture console;
            QVERIFY(startProgram());
            flow().setStepAction([](WizardFlow &wizard, Step step) {
                if (step == Step::Detection)
                    test::writeScript(workDirectory() + QStringLiteral("avrdude/avrdude"),
                                      "exec '" +
                                          QCoreApplication::applicationFilePath().toLocal8Bit() +
                                          "' --emit " + QByteArray::number(longLogBytes) + "\n");
                runStepAction(wizard, step);
            });
            SimDevice device(SimDevice::Mode::Normal);
            QVERIFY(runToTheDetectedDevice(device));
            const StallMeter meter;
            QVERIFY(press("nextButton"));
            QVERIFY(waitFor([&] { return writeEnded() && reportWhole(); }));
            stalls.append(stallOf(meter));
            QVERIFY(state().nextEnabled);
        }
        printCase("(b) the end of a write with 5 MB of avrdude output", stalls);
    }

    void backOnAStalledWrite() {
        QList<Stall> stalls;
        for (int run = 0; run < runs(); ++run) {
            const ConsoleCapture console;
            QVERIFY(startProgram());
            flow().writer().setSilenceBound(std::chrono::milliseconds(2000));
            SimDevice device(SimDevice::Mode::Stall);
            QVERIFY(runToTheDetectedDevice(device));
            const StallMeter meter;
            QVERIFY(press("nextButton"));
            QVERIFY(waitFor([&] { return writeEnded() && state().backEnabled; }));
            QVERIFY(press("backButton"));
            QVERIFY(waitFor([&] { return state().currentStep == Step::Introduction; }));
            stalls.append(stallOf(meter));
        }
        printCase("(c) 戻る on a write whose device stalled", stalls);
    }

    void closeDuringTheWrite_data() {
        QTest::addColumn<QByteArray>("standIn");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("avrdude") << QByteArray()
                                 << QByteArray("(d) closing the window during the write");
        // As a process stuck in the kernel on a device would: only the kill after the bound ends
        // it.
        QTest::newRow("deaf avrdude")
            << QByteArray("trap '' TERM\nprintf 'avrdude: writing flash (4608 bytes):\\n\\n"
                          "Writing | ' >&2\nexec sleep 600\n")
            << QByteArray("(e) closing the window during the write of an avrdude that does not "
                          "end when asked");
    }
    void closeDuringTheWrite() {
        QFETCH(QByteArray, standIn);
        QFETCH(QByteArray, name);
        QList<Stall> stalls;
        for (int run = 0; run < runs(); ++run) {
            const ConsoleCapture console;
            QVERIFY(startProgram());
            if (!standIn.isEmpty())
                flow().setStepAction([standIn](WizardFlow &wizard, Step step) {
                    if (step == Step::Detection)
                        test::writeScript(workDirectory() + QStringLiteral("avrdude/avrdude"),
                                          standIn);
                    runStepAction(wizard, step);
                });
            SimDevice device(SimDevice::Mode::Normal);
            device.setPageDelay(100);
            QVERIFY(runToTheDetectedDevice(device));
            QVERIFY(press("nextButton"));
            QVERIFY(waitFor([&] { return state().writePhase == WritePhase::Writing; }));
            const StallMeter meter;
            m_program->window().close();
            QMessageBox *question = nullptr;
            QVERIFY(waitFor([&] {
                question = m_program->window().findChild<QMessageBox *>("quitQuestion");
                return question && question->isVisible();
            }));
            QTest::mouseClick(question->findChild<QAbstractButton *>("quitButton"), Qt::LeftButton);
            QVERIFY(waitFor([&] { return m_program->exitStatus().has_value(); }));
            stalls.append(stallOf(meter));
        }
        printCase(name.constData(), stalls);
    }
};

int main(int argc, char *argv[]) {
    if (argc == 3 && qstrcmp(argv[1], "--emit") == 0)
        return emitLongAvrdudeOutput(QByteArray(argv[2]).toLongLong());
    // No login manager is asked to keep the machine awake.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    QApplication application(argc, argv);
    BenchStalls bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_stalls.moc"
