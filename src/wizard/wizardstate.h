#pragma once

#include "device/serialports.h"
#include "steps.h"
#include "write/writeoutcome.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pemora {

// Whether the wizard keeps looking at the serial ports for the device's port by itself.
enum class DeviceSearch {
    Idle,
    // After the press on the connection page, while the new port may still be on its way: a USB
    // serial adapter's port appears only a moment after the plug. Both buttons wait meanwhile.
    Looking,
    // While the detection page says that nothing was found, so that plugging the cable in (again)
    // is noticed without going back.
    Watching,
};

// How far the write under way has come.
enum class WritePhase {
    // No write is under way.
    None,
    // The write decrypts, asks for the port or waits for the device: nothing is written yet, and
    // leaving the write harms nothing.
    BeforeWriting,
    // avrdude has begun to write the flash: ending the write now leaves the firmware incomplete.
    Writing,
    // avrdude has written the whole flash and reads it back: ending the write now leaves the
    // firmware complete but unchecked.
    Verifying,
};

// Everything the wizard knows between button presses, as plain data. Only the wizard changes it,
// through WizardFlow::update(); the pages are drawn from it.
struct WizardState {
    Step currentStep = firstStep;
    // The serial ports before and after the device was plugged in, and the device's port. A port
    // that goes away while the detection page watches leaves portsBefore: it was the device,
    // plugged in too early, and plugging it in again makes it new.
    QStringList portsBefore;
    QStringList portsAfter;
    std::optional<QString> devicePort;
    // The share every page's progress ring shows.
    double progressRatio = 0.1;
    // The writing page's title and its bold status line.
    QString writeHeaderText;
    QString writeMessage;
    // Whether the writing page shows avrdude's log.
    bool showDetails = false;
    bool nextEnabled = true;
    // The writing page's back button; on earlier steps back is always enabled.
    bool backEnabled = true;
    // What the writing page adds below a failed write's texts when avrdude's output says why;
    // empty otherwise.
    QString writeHint;
    // Why the last press on the preparation or connection page, or the search that followed it,
    // could not look at the serial ports; empty when it could.
    QString portNotice;
    // How the last write ended; none before the first and while one runs.
    std::optional<WriteOutcome> writeOutcome;
    WritePhase writePhase = WritePhase::None;
    // What libserialport told of the device's port when it was found.
    PortIdentity devicePortIdentity;
    // The report the last write left; empty while a write runs and when none could be written.
    QString reportPath;
    // Why the last write left no report, and the folder it was to go in; empty otherwise.
    QString reportFailure;
    QString reportFolderTried;
    DeviceSearch deviceSearch = DeviceSearch::Idle;
};

} // namespace pemora
