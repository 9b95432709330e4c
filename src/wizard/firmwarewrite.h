#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace pemora {

class MyStatefulWidgetState;

// Writes the firmware into the device on port with the staged avrdude, after any staging run
// still in progress has finished: decrypts the avrdude configuration and the firmware image,
// runs avrdude through the shell, and shows its progress, its log and the outcome on the
// writing page. Every way it can end leaves one of the page's buttons enabled; it throws only
// what it cannot show there. state must outlive it.
QCoro::Task<> uploadFirmware(MyStatefulWidgetState &state, std::optional<QString> port);

} // namespace pemora
