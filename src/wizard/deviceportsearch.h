#pragma once

#include "portabsence.h"
#include "wizardstate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace pemora {

class WizardFlow;

// Keeps looking for the device's port where one look is not enough. After the press on the
// connection page the adapter's port may still be on its way, so the search looks again every
// 250 ms for up to 5 s and then moves the wizard on, to the detection page's success or failure.
// On the failure it goes on watching, at the same pace, so that a device plugged in now, or pulled
// out and plugged in again when it was plugged in too early, turns the page into the success. A
// port of the first snapshot counts as pulled out only once it has been missing for a second
// (PortAbsence): one that blinks must never come back as the device.
//
// It looks only while the wizard stands where it started: it stops when the wizard goes back, and
// at the first failure to look, which the page then names (the same failure would recur at every
// look).
class DevicePortSearch : public QObject {
    Q_OBJECT

public:
    explicit DevicePortSearch(WizardFlow &wizard);

    // The press on the connection page found no new port.
    void startLooking();
    void stop();

private:
    void lookAgain();
    void watch();
    // Runs one look; a failure ends the search and is reported.
    bool lookFinds(const std::function<bool()> &look);
    void go(DeviceSearch phase);

    WizardFlow &m_wizard;
    QTimer m_timer;
    QElapsedTimer m_lookingFor;
    PortAbsence m_absence;
};

} // namespace pemora
