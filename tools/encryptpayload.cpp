// Build-time tool: pads a clear file with PKCS#7 and encrypts it with this build's payload key
// and IV, giving the encrypted payload the program ships and decrypts at run time.
//
// Usage: pemora-encrypt-payload <clear input> <encrypted output>

#include "common/wholefile.h"
#include "cryptor/ctrcipher.h"
#include "cryptor/keymaterial.h"
#include "cryptor/pkcs7.h"

#include <QFile>
#include <cstdio>

int main(int argc, char *argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s <clear input> <encrypted output>\n", argv[0]);
        return 2;
    }
    try {
        const QByteArray clear = pemora::readWholeFile(QFile::decodeName(argv[1]));
        pemora::writeWholeFile(
            QFile::decodeName(argv[2]),
            pemora::aes256Ctr(pemora::payloadKey(), pemora::payloadIV(), pemora::pkcs7Pad(clear)));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
