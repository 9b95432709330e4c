/*
 * Checks aes256Ctr against fixed vectors and against single AES blocks whose counter values are
 * written out by hand. CTR mode XORs a keystream into its input, so one function both encrypts and
 * decrypts, and an input of zero bytes returns the keystream itself. Results are compared as hex,
 * which keeps a mismatch readable.
 */
#include "cryptor/ctrcipher.h"

#include <QTest>
#include <openssl/evp.h>

using namespace pemora;

namespace {

const QByteArray nistKey =
    QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
// The last byte is ff, so the second of the four blocks already needs a carry: fcfdfeff becomes
// fcfdff00.
const QByteArray nistCounter = QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
const QByteArray nistPlaintext =
    QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const QByteArray nistCiphertext =
    QByteArray::fromHex("601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
                        "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6");

// AES-256 of single blocks straight from OpenSSL's block cipher, free of any counter handling.
QByteArray aes256Blocks(const QByteArray &key, const QByteArray &blocks) {
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    QByteArray out(blocks.size(), Qt::Uninitialized);
    int written = 0;
    // The chain stops at the first call that fails, so no step runs on a context that an earlier
    // one left unprepared.
    const bool ok =
        EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), nullptr) &&
        EVP_CIPHER_CTX_set_padding(context, 0) &&
        EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(blocks.constData()),
                          int(blocks.size()));
    EVP_CIPHER_CTX_free(context);
    // A failure gives an empty array, which cannot equal the 32 bytes of keystream it is compared
    // with.
    return ok && written == blocks.size() ? out : QByteArray();
}

} // namespace

class TestCtrCipher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nistVectors_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("F.5.5 CTR-AES256.Encrypt") << nistPlaintext << nistCiphertext;
        QTest::newRow("F.5.6 CTR-AES256.Decrypt") << nistCiphertext << nistPlaintext;
    }

    void nistVectors() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(aes256Ctr(nistKey, nistCounter, input).toHex(), expected.toHex());
    }

    // The keystream of two blocks is AES of the IV and then of the IV plus one, counted over all
    // sixteen bytes.
    void counterCarry_data() {
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("nextCounter");
        // 0x12ff plus one is 0x1300; without the carry the last two bytes would be 0x1200.
        QTest::newRow("last byte 0xFF carries into the byte before")
            << QByteArray::fromHex("000102030405060708090a0b0c0d12ff")
            << QByteArray::fromHex("000102030405060708090a0b0c0d1300");
        // A counter held in only the last 4 or 8 bytes would leave the first byte at 0x41.
        QTest::newRow("carry runs through fifteen bytes")
            << QByteArray::fromHex("41ffffffffffffffffffffffffffffff")
            << QByteArray::fromHex("42000000000000000000000000000000");
        // The carry out of the first byte is dropped.
        QTest::newRow("sixteen 0xFF bytes wrap to zero")
            << QByteArray(16, char(0xff)) << QByteArray(16, char(0));
    }

    void counterCarry() {
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, nextCounter);
        // 32 zero bytes span two blocks, the fewest that make the counter advance once.
        const QByteArray keystream = aes256Ctr(nistKey, iv, QByteArray(32, char(0)));
        // The plus sign joins the two counter values into 32 bytes, and ECB encrypts each block on
        // its own, giving both keystream blocks in order.
        QCOMPARE(keystream.toHex(), aes256Blocks(nistKey, iv + nextCounter).toHex());
    }
};

QTEST_MAIN(TestCtrCipher)
#include "tst_ctrcipher.moc"
