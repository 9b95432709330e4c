#pragma once

#include "cryptor/ctrcipher.h"
#include "cryptor/keymaterial.h"
#include "cryptor/pkcs7.h"
#include "payload/workdirectory.h"
#include "sharedvariables.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace pemora::test {

// Points the program at a fresh temporary directory laid out like the real work directory; puts
// the one before back when it goes.
class WorkDirectory {
public:
    WorkDirectory() { QDir().mkpath(avrdudeFolder()); }

    bool isValid() const { return m_temporary.isValid(); }

    // The folder avrdude runs in, with a trailing "/".
    static QString avrdudeFolder() { return workDirectory() + QStringLiteral("avrdude/"); }

    // Writes the payload file the program decrypts, encrypted as the build encrypts its assets.
    static bool writePayload(const QString &name, const QByteArray &clear) {
        return writeFile(name, aes256Ctr(payloadKey(), payloadIV(), pkcs7Pad(clear)));
    }

    // Writes a file into the avrdude folder.
    static bool writeFile(const QString &name, const QByteArray &bytes) {
        QFile file(avrdudeFolder() + name);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }

    static QByteArray readFile(const QString &name) {
        QFile file(avrdudeFolder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private:
    TemporaryDirectoryFixture m_temporary;
};

} // namespace pemora::test
