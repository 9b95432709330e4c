#pragma once

#include <QByteArray>
#include <QString>

namespace pemora {

// The AES-256 key of the payloads: SHA-256 of the UTF-8 bytes of passphrase + keySuffix.
QByteArray deriveKey(const QString &passphrase, const QString &keySuffix);

// The initial counter block of the payloads: the first 16 bytes of SHA-1 of the UTF-8 bytes of
// ivPrefix + passphrase.
QByteArray deriveIV(const QString &ivPrefix, const QString &passphrase);

// The two derivations over the key material this build was configured with.
QByteArray payloadKey();
QByteArray payloadIV();

} // namespace pemora
