#pragma once

#include <QCoroTask>
#include <QString>

namespace pemora {

// What a file cryptor offers the program: decrypting one file into another. Holds no state.
class BaseFileCryptor {
public:
    virtual ~BaseFileCryptor();

    // Completes with the path of the written output file.
    virtual QCoro::Task<QString> decrypt(const QString &input, const QString &output) = 0;
};

} // namespace pemora
