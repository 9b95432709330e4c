/*
 * Fills in the code first, so percent signs in the message stay literal.
 */
#include "porterror.h"

namespace pemora {

PortError::PortError(const QString &message, int code)
    : Error(QStringLiteral("Serial port error %1: %2").arg(code).arg(message)), m_message(message),
      m_code(code) {}

} // namespace pemora
