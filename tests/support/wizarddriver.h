#pragma once

#include <QProcessEnvironment>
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

    // When the cable goes into the device: when the connection page asks for it, or already
    // before the preparation page, a common slip that the detection page forgives once the cable
    // is pulled out and plugged in again there. The look-up that then finds nothing new is cut
    // short (test::shortenTheLookUp).
    enum class Plug { WhenAsked, TooEarly };

    // How a press clicks a button: by default a click sent to the widget; a test on a real
    // display can click through the window system instead.
    using Click = std::function<void(QAbstractButton *)>;
    void setClick(Click click) { m_click = std::move(click); }

    // From the first page to "検出成功" with the simulated device as the new port. The device's
    // environment (the preloaded pseudo-terminal shim) is exported, so avrdude inherits it.
    void runToTheDetectedDevice(pemora::sim::SimDevice &device, Plug plug = Plug::WhenAsked) const;

    // The same with a device already running, which another process may have started: port
    // appears as the new port, and avrdude gets the preloaded shim of avrdudeEnvironment.
    void runToTheDetectedPort(const QString &port,
                              const QProcessEnvironment &avrdudeEnvironment) const;

private:
    // The device appears: started, and listed with the ports before.
    void plugIn(pemora::sim::SimDevice &device) const;
    void plugIn(const QString &port, const QProcessEnvironment &avrdudeEnvironment) const;

    QWidget &m_window;
    FakePorts &m_ports;
    pemora::WizardView *m_wizard;
    Click m_click;
};
