/*
 * Decrypts one payload as a coroutine, securing the directory before the cryptor writes there.
 */
#include "decryptfile.h"

#include "common/console.h"
#include "cryptor/filecryptor.h"
#include "privateworkdirectory.h"
#include "workdirectory.h"

namespace pemora {

QCoro::Task<> decryptFile(const QString &source, const QString &target) {
    debugLine(QStringLiteral("Decrypt file ") + source);
    securePrivateWorkDirectory();
    const QByteArray key = FileCryptor::makeKey();
    const QByteArray iv = FileCryptor::makeIV();
    FileCryptor cryptor(iv, key, QStringLiteral("example"));
    co_await cryptor.decrypt(workDirectory() + source, workDirectory() + target);
    // source is a reference read after the suspension, so the caller's string must live until the
    // task completes.
    debugLine(QStringLiteral("Decrypt file ") + source + QStringLiteral(". Done."));
}

} // namespace pemora
