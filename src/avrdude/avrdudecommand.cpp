/*
 * Builds the avrdude call as a list, program first and one element per argument, with verification
 * settled by a build-time switch unless the caller passes its own choice.
 */
#include "avrdudecommand.h"

namespace pemora {

Verification builtInVerification() {
#if PEMORA_VERIFY_WRITE
    return Verification::On;
#else
    return Verification::Off;
#endif
}

QStringList avrdudeCommand(const QString &port, const QString &firmwareFile,
                           Verification verification) {
    QStringList command{QStringLiteral("./avrdude"), QStringLiteral("-Cavrdude.conf"),
                        QStringLiteral("-v")};
    // avrdude verifies by default, so On adds nothing and only Off needs an argument.
    if (verification == Verification::Off)
        command.append(QStringLiteral("-V"));
    // Port and file are joined to their flags, so a space in either stays inside one argument.
    command.append({QStringLiteral("-patmega3208"), QStringLiteral("-carduino"),
                    QStringLiteral("-P") + port, QStringLiteral("-b115200"), QStringLiteral("-D"),
                    QStringLiteral("-Uflash:w:") + firmwareFile + QStringLiteral(":i")});
    return command;
}

} // namespace pemora
