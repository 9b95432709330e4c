#pragma once

#include "avrdude/avrdudeoutput.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace pemora {

// How a write ended, with everything a report of it needs from the write.
struct WriteOutcome {
    enum class Ending {
        // There was no port to write to; avrdude was not run.
        NoPort,
        // The write ended before avrdude could decide: staging or decryption failed, or avrdude
        // could not be started or its output not be read. The log says why.
        Early,
        // avrdude ran and exited with exitStatus; avrdude is what its output says.
        AvrdudeExited,
        // Neither the temporary directory nor the user's cache directory allows running programs,
        // so avrdude could not run from anywhere. The log names both places.
        NoPlaceToRunPrograms,
        // The port's device file went away while avrdude used it: the device was unplugged or
        // lost its power. avrdude was stopped, or gave up on its own.
        PortGone,
        // avrdude wrote nothing for the writer's silence bound and was stopped: the device does
        // not answer, or avrdude waits on a port that will never speak again.
        Silent,
        // avrdude was stopped from outside the write before it had finished, as when the user
        // leaves the write.
        Stopped,
    };

    Ending ending = Ending::Early;
    // avrdude's exit status once it has run; one it was stopped with gives the negative signal
    // number. None when avrdude did not exit.
    std::optional<int> exitStatus;
    AvrdudeOutcome avrdude;
    // The port written to, none when there was none; the words avrdude was started with, empty
    // when it did not get that far; and the write's whole log as it ended.
    std::optional<QString> port;
    QStringList avrdudeWords;
    QString log;
    QDateTime started;
    QDateTime ended;
    // The group owning the port's device file, for a hint on permissions; empty when unknown.
    QString portGroup;
    // Whether the port is one the helper grants, so that the dialog can help: an ordinary serial
    // port (device/portaccessgrant.h).
    bool portGrantable = false;
    // The line the write printed on the console about how it ended, when it ended avrdude itself,
    // saw its port go or ended early (its log then tells the same); empty when avrdude or someone
    // outside the write ended it.
    QString note;

    // avrdude itself said the write failed, by its exit status; not one ended after it had
    // verified the flash.
    bool avrdudeFailed() const {
        return ending == Ending::AvrdudeExited && exitStatus != 0 &&
               avrdude.result != AvrdudeResult::Succeeded;
    }
};

} // namespace pemora
