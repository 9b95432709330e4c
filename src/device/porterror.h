#pragma once

#include "common/error.h"

namespace pemora {

// A libserialport call that failed, with the library's message and the operating system's error
// number. what() names both.
class PortError : public Error {
public:
    PortError(const QString &message, int code);

    // The library's own message; what() names it together with the code.
    QString libraryMessage() const { return m_message; }
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code;
};

} // namespace pemora
