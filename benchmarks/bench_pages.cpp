// The window's later pages and its log, measured in the program's own window (offscreen):
//
//   bench_pages [MEGABYTES]
//
// (a) for every page after the first, the pause from the press of "次へ" that brings it up to
// the page's first paint: the first showing of a page is where building it on demand would show;
// (b) a write whose stand-in avrdude streams MEGABYTES (5 by default) of progress lines in small
// writes while the details switch is on: the time from the press that starts the write until the
// log box holds the whole log and has painted it, the processor time the program spent on it
// meanwhile (what the time comes to on a machine with a core to spare), and the longest stall of
// the event loop.
//
// The presses are the user's; only what detecting a device would gather (the ports) is set
// directly, as no device is attached.
#include "app/appframe.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "common/tasks.h"
#include "consolecapture.h"
#include "longwrite.h"
#include "payload/workdirectory.h"
#include "scriptfile.h"
#include "stallmeter.h"
#include "wizard/pages/wizardview.h"
#include "wizard/steps.h"
#include "wizard/wizardflow.h"
#include "write/firmwarewriter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace pemora;

namespace {

constexpr int waitLimitMs = 60000;

// The processor time this process has spent so far, in ms.
double processorTimeMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Notes the moment a widget (or one inside it) is first painted, after being armed, while a
// condition holds.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }

    void arm(
        const std::function<QWidget *()> &target,
        const std::function<bool()> &condition = [] { return true; }) {
        m_target = target;
        m_condition = condition;
        m_painted = false;
    }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_painted && m_target) {
            QWidget *target = m_target();
            auto *widget = qobject_cast<QWidget *>(watched);
            if (target && widget && (widget == target || target->isAncestorOf(widget)))
                m_painted = m_condition();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<QWidget *()> m_target;
    std::function<bool()> m_condition;
    bool m_painted = false;
};

struct Pause {
    double wallMs = -1;
    double processorMs = -1;
};

class Bench {
public:
    Bench(QMainWindow &window, qsizetype logBytes)
        : m_window(window), m_view(qobject_cast<AppFrame *>(window.centralWidget())->view()),
          m_logBytes(logBytes) {
        m_view->flow().setStepAction(
            [this](WizardFlow &wizard, Step step) { stepAction(wizard, step); });
    }

    // The pause from the press of "次へ" to the first paint of the page it brings up, and the
    // processor time spent in it, in ms; -1 when no page came up.
    Pause pressNext() {
        auto *next = m_window.findChild<QAbstractButton *>(QStringLiteral("nextButton"));
        if (!runLoopUntil(
                [&] { return next->isVisible() && next->isEnabled() && !m_view->settling(); },
                waitLimitMs))
            return {};
        const Step before = m_view->flow().state().currentStep;
        m_paints.arm([this, before]() -> QWidget * {
            return m_view->flow().state().currentStep == before ? nullptr : shownPage();
        });
        m_sincePress.start();
        m_processorAtPress = processorTimeMs();
        QTest::mouseClick(next, Qt::LeftButton);
        if (!runLoopUntil([&] { return m_paints.painted(); }, waitLimitMs))
            return {};
        return {double(m_sincePress.nsecsElapsed()) / 1e6, processorTimeMs() - m_processorAtPress};
    }

    // From the last press, the one that started the write, to the whole log painted in the log
    // box, in ms; -1 when the write did not get there.
    double logShown(qint64 &longestStall, double &processorMs) {
        const StallMeter stalls;
        WizardFlow &wizard = m_view->flow();
        const auto logView = [this]() -> QWidget * {
            return shownPage()->findChild<QPlainTextEdit *>(QStringLiteral("logView"));
        };
        m_paints.arm(logView, [&] {
            const auto *log = static_cast<QPlainTextEdit *>(logView());
            return wizard.state().writeOutcome.has_value() &&
                   log->document()->characterCount() == wizard.writer().log().text().size() + 1;
        });
        if (!runLoopUntil([&] { return m_paints.painted(); }, waitLimitMs))
            return -1;
        longestStall = stalls.longestGapMs();
        processorMs = processorTimeMs() - m_processorAtPress;
        return double(m_sincePress.nsecsElapsed()) / 1e6;
    }

private:
    QWidget *shownPage() const { return m_view->findChild<QStackedLayout *>()->currentWidget(); }

    // The first page stages the files as the program does; the ports are what a device plugged
    // in would give; the detection page starts the write, with the details on, as a user who
    // wants to watch the log would.
    void stepAction(WizardFlow &wizard, Step step) {
        switch (step) {
        case Step::Preparation:
            wizard.update(
                [](WizardState &state) { state.portsBefore = {QStringLiteral("/dev/ttyS0")}; });
            return;
        case Step::Connection:
            wizard.update([](WizardState &state) {
                state.portsAfter = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyACM0")};
                state.devicePort = QStringLiteral("/dev/ttyACM0");
            });
            return;
        case Step::Detection:
            test::writeScript(workDirectory() + QStringLiteral("avrdude/avrdude"),
                              "exec '" + QCoreApplication::applicationFilePath().toLocal8Bit() +
                                  "' --emit " + QByteArray::number(m_logBytes) + "\n");
            wizard.setShowDetails(true);
            break;
        default:
            break;
        }
        runStepAction(wizard, step);
    }

    QMainWindow &m_window;
    WizardView *m_view;
    qsizetype m_logBytes;
    PaintWatch m_paints;
    QElapsedTimer m_sincePress;
    double m_processorAtPress = 0;
};

} // namespace

int main(int argc, char *argv[]) {
    if (argc == 3 && qstrcmp(argv[1], "--emit") == 0)
        return emitLongAvrdudeOutput(QByteArray(argv[2]).toLongLong());
    const int megabytes = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;

    // The staged files, the stand-in avrdude and the reports go into a folder of their own, and
    // no login manager is asked to keep the machine awake.
    QTemporaryDir temporary;
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", (temporary.path() + QStringLiteral("/state")).toLocal8Bit());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");

    QApplication app(argc, argv);
    applyApplicationLook();
    MainWindow window;
    startUp(window);
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    QList<Pause> pauses;
    double logMs = -1;
    qint64 longestStall = 0;
    double processorMs = 0;
    {
        // The program's console lines would drown the figures.
        const ConsoleCapture console;
        Bench bench(window, qsizetype(megabytes) * 1000 * 1000);
        for (int page = 2; page <= 5; ++page)
            pauses.append(bench.pressNext());
        logMs = bench.logShown(longestStall, processorMs);
        pauses.append(bench.pressNext());
    }

    std::printf("Later pages, first showing: press of 次へ -> first paint of the page\n");
    for (int page = 2; page <= 6; ++page)
        std::printf("  page %d: %8.1f ms (%.1f ms on the processor)\n", page,
                    pauses.at(page - 2).wallMs, pauses.at(page - 2).processorMs);
    std::printf("Log box: %d MB of avrdude output shown in %.1f ms, %.1f ms of it on the "
                "processor (longest event-loop stall %lld ms)\n",
                megabytes, logMs, processorMs, static_cast<long long>(longestStall));
    std::fflush(stdout);
    const bool allShown = std::all_of(pauses.begin(), pauses.end(),
                                      [](const Pause &pause) { return pause.wallMs >= 0; });
    return allShown && logMs >= 0 ? 0 : 1;
}
