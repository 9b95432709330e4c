// Renders every page of the wizard, and both variants of the detection and writing pages, to
// PNG files, so that anyone can look at the pages without a device; in the window the program
// opens, or in one of the size given (WIDTHxHEIGHT), to see the pages on a small screen.
//
// The pages are the program's own, brought into each state the way the program gets there: the
// writing pages by a real write whose avrdude is a stand-in printing what avrdude prints, the
// port notice by a press that finds no libserialport. Only the plain data a user's presses would
// gather (the step, the ports found) is set directly.
#include "app/appframe.h"
#include "app/startup.h"
#include "common/tasks.h"
#include "payload/staging.h"
#include "payload/workdirectory.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"
#include "write/firmwarewriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <optional>

using namespace pemora;

namespace {

// What avrdude writes on its error output in the course of a write, and how it ends.
const QByteArray sampleOutput = "avrdude: Version 7.1\n"
                                "         Using Port                    : /dev/ttyACM0\n"
                                "         Using Programmer              : arduino\n"
                                "avrdude: AVR device initialized and ready to accept instructions\n"
                                "avrdude: Device signature = 0x1e9530 (probably m3208)\n"
                                "avrdude: writing flash (4608 bytes):\n\n"
                                "Writing | ";

// Makes the staged avrdude a shell script that prints output on its error output, then runs
// the rest of the script.
bool standInAvrdude(const QByteArray &output, const QByteArray &then) {
    QFile script(workDirectory() + QStringLiteral("avrdude/avrdude"));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray escaped = output;
    escaped.replace('\'', "'\\''");
    return script.write("#!/bin/sh\nprintf '%s' '" + escaped + "' >&2\n" + then + "\n") > 0;
}

class Renderer {
public:
    Renderer(QMainWindow &window, WizardView &view, const QDir &output)
        : m_window(window), m_wizard(view.flow()), m_output(output) {}

    bool shoot(const QString &name) {
        m_wizard.requestRefresh();
        QTest::qWait(50);
        const QString path = m_output.filePath(name + QStringLiteral(".png"));
        if (!m_window.grab().save(path))
            return false;
        std::printf("%s\n", qPrintable(path));
        return true;
    }

    void goTo(Step step, double ratio) {
        m_wizard.update([=](WizardState &state) {
            state.currentStep = step;
            state.progressRatio = ratio;
            state.nextEnabled = true;
            state.portNotice.clear();
            state.deviceSearch = DeviceSearch::Idle;
        });
    }

    // A write from the detection page's next button, with avrdude printing output and then doing
    // what the script's rest says; returns once the writing page shows what the test asks for.
    bool write(const QByteArray &output, const QByteArray &then,
               const std::function<bool()> &shown) {
        if (!standInAvrdude(output, then))
            return false;
        m_wizard.update([](WizardState &state) {
            state.currentStep = Step::Detection;
            state.devicePort = QStringLiteral("/dev/ttyACM0");
            state.portsBefore = {QStringLiteral("/dev/ttyS0")};
            state.portsAfter = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyACM0")};
            state.nextEnabled = true;
        });
        m_wizard.handleNext();
        return QTest::qWaitFor(shown, 20000);
    }

    WizardFlow &flow() { return m_wizard; }

private:
    QMainWindow &m_window;
    WizardFlow &m_wizard;
    QDir m_output;
};

bool render(Renderer &renderer) {
    WizardFlow &wizard = renderer.flow();
    const auto writeEnded = [&wizard] { return wizard.state().writeOutcome.has_value(); };

    renderer.goTo(Step::Introduction, 0.1);
    if (!renderer.shoot(QStringLiteral("1-introduction")))
        return false;
    // The first page's next button stages the files the writes below run with.
    wizard.handleNext();
    if (!QTest::qWaitFor([&wizard] { return wizard.state().currentStep == Step::Preparation; }))
        return false;
    if (!renderer.shoot(QStringLiteral("2-preparation")))
        return false;
    renderer.goTo(Step::Connection, 0.3);
    if (!renderer.shoot(QStringLiteral("3-connection")))
        return false;
    // The press found no new port yet and goes on looking.
    wizard.update([](WizardState &state) { state.deviceSearch = DeviceSearch::Looking; });
    if (!renderer.shoot(QStringLiteral("3-connection-looking")))
        return false;
    renderer.goTo(Step::Connection, 0.3);
    // No libserialport where the program looks for it.
    qputenv("LIBSERIALPORT_PATH", "/nonexistent/libserialport.so.0");
    runGuarded([&wizard] { wizard.handleNext(); });
    if (!renderer.shoot(QStringLiteral("3-connection-port-notice")))
        return false;

    renderer.goTo(Step::Detection, 0.4);
    wizard.update([](WizardState &state) {
        state.portsBefore = {QStringLiteral("/dev/ttyS0")};
        state.portsAfter = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyACM0")};
    });
    if (!renderer.shoot(QStringLiteral("4-detection-success")))
        return false;
    wizard.update([](WizardState &state) {
        state.portsAfter = state.portsBefore;
        state.nextEnabled = false;
        state.deviceSearch = DeviceSearch::Watching;
    });
    if (!renderer.shoot(QStringLiteral("4-detection-failure")))
        return false;

    wizard.setShowDetails(true);
    // avrdude tries to reach a device that does not answer; "戻る" is live meanwhile.
    if (!renderer.write(
            "avrdude stk500_getsync() warning: attempt 1 of 10: not in sync: resp=0x00\n",
            "exec sleep 30", [&wizard] { return wizard.state().backEnabled; }) ||
        !renderer.shoot(QStringLiteral("5-writing-waiting")))
        return false;
    wizard.writer().stop();
    if (!QTest::qWaitFor(writeEnded, 10000))
        return false;

    const QByteArray progress = sampleOutput + QByteArray(30, '#');
    if (!renderer.write(progress, "exec sleep 30",
                        [&wizard] { return wizard.state().progressRatio > 0.5; }) ||
        !renderer.shoot(QStringLiteral("5-writing-in-progress")))
        return false;
    wizard.writer().stop();
    if (!QTest::qWaitFor(writeEnded, 10000))
        return false;

    wizard.setShowDetails(false);
    if (!renderer.write(progress + " | 100% 0.50s\n\navrdude done.  Thank you.\n", "exit 0",
                        writeEnded) ||
        !renderer.shoot(QStringLiteral("5-writing-success")))
        return false;

    wizard.setShowDetails(true);
    if (!renderer.write(progress + "\navrdude: stk500_recv(): programmer is not responding\n",
                        "exit 1", writeEnded) ||
        !renderer.shoot(QStringLiteral("5-writing-failure")))
        return false;
    if (!renderer.write("avrdude OS error: cannot open port /dev/ttyACM0: Permission denied\n",
                        "exit 1", writeEnded) ||
        !renderer.shoot(QStringLiteral("5-writing-failure-hint")))
        return false;

    renderer.goTo(Step::End, 1.0);
    return renderer.shoot(QStringLiteral("6-end"));
}

std::optional<QSize> sizeOf(const QString &text) {
    const QStringList sides = text.split(u'x');
    bool widthRead = false;
    bool heightRead = false;
    const QSize size(sides.value(0).toInt(&widthRead), sides.value(1).toInt(&heightRead));
    if (sides.size() != 2 || !widthRead || !heightRead || size.isEmpty())
        return std::nullopt;
    return size;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    pemora::applyApplicationLook();

    const QDir output(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("renders"));
    const std::optional<QSize> windowSize =
        argc > 2 ? sizeOf(QString::fromLocal8Bit(argv[2])) : std::optional<QSize>();
    if (argc > 2 && !windowSize) {
        std::fprintf(stderr, "a window size is given as WIDTHxHEIGHT, for example 800x560\n");
        return 2;
    }
    QDir().mkpath(output.path());
    // The staged files and the stand-in avrdude go into a folder of their own.
    QTemporaryDir temporary;
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    // Nor do their reports go among the user's own.
    qputenv("XDG_STATE_HOME", (temporary.path() + QStringLiteral("/state")).toLocal8Bit());
    // No login manager is asked to keep the machine awake for these writes.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");

    QMainWindow window;
    startUp(window);
    auto *frame = qobject_cast<AppFrame *>(window.centralWidget());
    if (!frame || !QTest::qWaitForWindowExposed(&window))
        return 1;
    if (windowSize) {
        // As a screen of that size would leave the window.
        window.setMinimumSize(*windowSize);
        window.resize(*windowSize);
    }
    Renderer renderer(window, *frame->view(), output);
    if (!render(renderer)) {
        std::fprintf(stderr, "rendering the pages failed\n");
        return 1;
    }
    return 0;
}
