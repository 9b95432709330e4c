#pragma once

#include <QString>
#include <functional>

class QAbstractButton;
class QWidget;
class FakePorts;

namespace pemora {
class WizardView;
class WizardFlow;
struct WizardState;
namespace sim {
class SimDevice;
}
} // namespace pemora

// Goes through the wizard of a window as a user does: reads the shown page, presses buttons, and
// plugs the simulated device in between the two port listings. Failures are reported to Qt Test
// from inside, so a caller checks QTest::currentTestFailed() where it must stop.
class WizardDriver {
public:
    WizardDriver(QWidget &window, FakePorts &ports);

    pemora::WizardFlow &flow() const;
    const pemora::WizardState &state() const;
    QAbstractButton *button(const char *name) const;
    QString shownTitle() const;

    // Waits until the button can be pressed, and the page has been up for longer than a double
    // click, then clicks it.
    void press(const char *name) const;

    // How a press clicks a button: by default a click sent to the widget; a test on a real
    // display can click through the window system instead.
    using Click = std::function<void(QAbstractButton *)>;
    void setClick(Click click) { m_click = std::move(click); }

    // From the first page to "検出成功" with the simulated device as the new port. The device's
    // environment (the preloaded pseudo-terminal shim) is exported, so avrdude inherits it.
    void runToTheDetectedDevice(pemora::sim::SimDevice &device) const;

private:
    QWidget &m_window;
    FakePorts &m_ports;
    pemora::WizardView *m_wizard;
    Click m_click;
};
