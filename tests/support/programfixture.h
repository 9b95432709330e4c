#pragma once

#include "common/appexit.h"
#include "fakeports.h"
#include "sharedvariables.h"
#include "wizarddriver.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// The program as a user starts it, for one test: a temporary directory of its own as TMPDIR, the
// fake libserialport, its ending observed rather than carried out, and its window started up as
// main() does. Everything is put back when it goes.
class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();

    ProgramFixture(const ProgramFixture &) = delete;
    ProgramFixture &operator=(const ProgramFixture &) = delete;

    // Starts the program in window (a program started before goes first), with
    // temporaryDirectory as its TMPDIR, or the fixture's own. False when start-up left the
    // window empty.
    bool start(std::unique_ptr<QMainWindow> window, const QString &temporaryDirectory = {});

    // The window goes, with the wizard and a write under way, as at the program's very end.
    void destroyWindow();

    QMainWindow &window() const { return *m_window; }
    WizardDriver &driver() const { return *m_driver; }
    FakePorts &ports() { return m_ports; }
    // The status the program ended with; none while it runs.
    std::optional<int> exitStatus() const { return m_exitStatus; }

private:
    pemora::test::SharedVariablesFixture m_shared;
    QTemporaryDir m_temporary;
    FakePorts m_ports;
    std::optional<int> m_exitStatus;
    pemora::ExitHandler m_previousExit;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<WizardDriver> m_driver;
};
