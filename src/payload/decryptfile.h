#pragma once

#include <QCoroTask>
#include <QString>

namespace pemora {

// Decrypts the payload at source into target, both relative to the work directory, with the key
// and IV of this build. Makes sure the work directory is private first.
QCoro::Task<> decryptFile(const QString &source, const QString &target);

} // namespace pemora
