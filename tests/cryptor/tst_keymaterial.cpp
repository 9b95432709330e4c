/*
 * Checks the derivation of key and IV first against fixed digests, then by hashing the configured
 * texts here and comparing the results with what FileCryptor returns.
 */
#include "cryptor/filecryptor.h"
#include "cryptor/keymaterial.h"
#include "keymaterialvalues.h"

#include <QCryptographicHash>
#include <QTest>

using namespace pemora;

class TestKeyMaterial : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Expected values from sha256sum and sha1sum over the joined texts.
    void knownAnswers() {
        const QString passphrase = QStringLiteral("0123456789abcdefghijABCDEFGHIJ!?");
        // The suffix follows the passphrase, and the whole SHA-256 digest of 32 bytes is the key.
        QCOMPARE(deriveKey(passphrase, QStringLiteral("Sfx01")).toHex(),
                 QByteArray("e091982609747e54a8c4873ca9bce665e9961bc3b7a7221f0aba2d3835b9ae78"));
        // Here the prefix comes first, and the 20-byte SHA-1 digest is cut to 16 bytes, the AES
        // block size.
        QCOMPARE(deriveIV(QStringLiteral("Pre01"), passphrase).toHex(),
                 QByteArray("d037ce454ee392aab05bebf109823f99"));
    }

    // The cryptor's key and IV come from the material this build was configured with.
    void cryptorUsesConfiguredMaterial() {
        const QByteArray passphrase(keymaterialvalues::passphrase);
        // The lengths need checks of their own, because the hash comparisons below would hold for
        // texts of any length.
        QCOMPARE(passphrase.size(), 32);
        QCOMPARE(QByteArray(keymaterialvalues::keySuffix).size(), 5);
        QCOMPARE(QByteArray(keymaterialvalues::ivPrefix).size(), 5);
        QCOMPARE(FileCryptor::makeKey(),
                 QCryptographicHash::hash(passphrase + keymaterialvalues::keySuffix,
                                          QCryptographicHash::Sha256));
        QCOMPARE(FileCryptor::makeIV(),
                 QCryptographicHash::hash(keymaterialvalues::ivPrefix + passphrase,
                                          QCryptographicHash::Sha1)
                     .first(16));
    }
};

QTEST_MAIN(TestKeyMaterial)
#include "tst_keymaterial.moc"
