#pragma once

#include <QString>
#include <QStringList>

namespace pemora {

// Whether avrdude reads the flash back after writing it and compares it with the image. Without
// it a byte that goes wrong on its way to the device is reported as written.
enum class Verification { On, Off };

// The build's choice: on, unless the build turned it off for a bootloader that cannot read its
// flash back.
Verification builtInVerification();

// The command that writes firmwareFile (Intel hex, in avrdude's working directory, beside its
// "avrdude.conf") into the ATmega3208 on port, with the staged "./avrdude" as the program.
QStringList avrdudeCommand(const QString &port, const QString &firmwareFile,
                           Verification verification = builtInVerification());

} // namespace pemora
