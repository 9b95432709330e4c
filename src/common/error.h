#pragma once

#include <QString>
#include <stdexcept>

namespace pemora {

// The program's error: an exception that carries a readable message.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message);

    QString message() const;
};

} // namespace pemora
