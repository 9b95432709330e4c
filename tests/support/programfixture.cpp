/*
 * Runs the program's window under a test, with TMPDIR pointed at a scratch directory and exits
 * only recorded, and drops window, handler and variables at the end.
 */
#include "programfixture.h"

#include "app/appframe.h"
#include "app/startup.h"

ProgramFixture::ProgramFixture()
    : m_previousExit(pemora::setExitHandler([this](int status) { m_exitStatus = status; })) {}

ProgramFixture::~ProgramFixture() {
    // The driver refers to the window, so it goes first.
    m_driver.reset();
    m_window.reset();
    pemora::setExitHandler(m_previousExit);
    qunsetenv("TMPDIR");
    // What the simulated device's driver exported for avrdude.
    qunsetenv("LD_PRELOAD");
    qunsetenv("PTYSHIM_UNPLUG_MARKER");
}

void ProgramFixture::destroyWindow() {
    m_driver.reset();
    m_window.reset();
}

bool ProgramFixture::start(std::unique_ptr<QMainWindow> window, const QString &temporaryDirectory) {
    m_driver.reset();
    m_window = std::move(window);
    const QString tmpdir = temporaryDirectory.isEmpty() ? m_temporary.path() : temporaryDirectory;
    qputenv("TMPDIR", tmpdir.toUtf8());
    pemora::startUp(*m_window);
    if (!qobject_cast<pemora::AppFrame *>(m_window->centralWidget()))
        return false;
    // Only after startUp, since the driver looks for the wizard as it is constructed.
    m_driver = std::make_unique<WizardDriver>(*m_window, m_ports);
    return true;
}
