#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace pemora {

class WizardState;

// Writes the firmware into the device on port with the staged avrdude, after any staging run
// still in progress has finished: decrypts the avrdude configuration and the firmware image,
// runs avrdude through the shell, and shows its progress, its log and the outcome on the
// writing page. Every way it can end leaves one of the page's buttons enabled; it throws only
// what it cannot show there.
//
// The write follows the state through a guard: should the state go first, its avrdude is
// stopped with it (see ~WizardState) and the write ends at its next step without
// touching the state again.
QCoro::Task<> uploadFirmware(WizardState &state, std::optional<QString> port);

} // namespace pemora
