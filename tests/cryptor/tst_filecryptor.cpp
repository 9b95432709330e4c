/*
 * Runs FileCryptor::decrypt on real files and checks the returned value or error text together
 * with what the output file then holds. Payloads are made with aes256Ctr under the cryptor's own
 * key and IV; as CTR is its own inverse, the cryptor gets back exactly the bytes a row spells out,
 * padding included. An empty error in the outcome stands for success.
 */
#include "cryptor/ctrcipher.h"
#include "cryptor/filecryptor.h"
#include "taskoutcome.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace pemora;
using pemora::test::runToEnd;

namespace {

const QByteArray testKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray testIV = QByteArray::fromHex("f0e0d0c0b0a090807060504030201000");
const QByteArray staleOutput(64, 'S');

const QString paddingError = QStringLiteral("Invalid or corrupted pad block");

// The third argument is the directory that relative paths are placed under; the tests that pass
// absolute paths are not affected by it.
FileCryptor testCryptor() {
    return FileCryptor(testIV, testKey, QStringLiteral("example"));
}

QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE return from the function they stand in, so a failure here is recorded but
// the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestFileCryptor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each payload is the encryption of "decrypted", so the rows choose the padding that the
    // cryptor finds. The output file starts longer than any clear text here: a success must leave
    // exactly the clear text, a failure must leave it untouched.
    void decrypt_data() {
        QTest::addColumn<QByteArray>("decrypted");
        QTest::addColumn<QByteArray>("clearText");
        QTest::addColumn<QString>("error");

        const QByteArray fifteen("fifteen bytes..");
        // Clear text that fills its blocks gets a whole block of padding, so empty clear text
        // becomes sixteen bytes of 16.
        QTest::newRow("a block of sixteen 16s gives an empty file")
            << QByteArray(16, 16) << QByteArray() << QString();
        QTest::newRow("one padding byte of 1") << fifteen + '\x01' << fifteen << QString();
        // 27 + 5 = 32, so the clear text crosses a block boundary and the padding lies wholly in
        // the second block.
        QTest::newRow("two blocks, five padding bytes")
            << QByteArray(27, 'c') + QByteArray(5, 5) << QByteArray(27, 'c') << QString();
        // The last byte is 1, which would pass as padding, so the length has to be what rejects
        // this input.
        QTest::newRow("17 bytes")
            << QByteArray(17, 1) << QByteArray()
            << QStringLiteral("Input data length must be a multiple of cipher's block size");
        // Zero is also a multiple of 16, so the length rule alone would not catch this row.
        QTest::newRow("empty input")
            << QByteArray() << QByteArray()
            << QStringLiteral("Input data is empty: a payload holds at least one block");
        QTest::newRow("last byte 0") << fifteen + '\0' << QByteArray() << paddingError;
        // All bytes agree and there are more than 17 of them, so only the upper limit of 16 makes
        // this padding invalid.
        QTest::newRow("last byte 17") << QByteArray(32, 17) << QByteArray() << paddingError;
        // The last byte asks for three bytes of 3, but the first of those three is 1.
        QTest::newRow("inconsistent padding")
            << QByteArray(13, 'x') + "\x01\x03\x03" << QByteArray() << paddingError;
    }

    void decrypt() {
        QFETCH(QByteArray, decrypted);
        QFETCH(QByteArray, clearText);
        QFETCH(QString, error);

        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("payload.enc"));
        const QString output = dir.filePath(QStringLiteral("clear.txt"));
        // CTR keeps the length of its input, so the 17-byte and empty rows give files of just
        // those sizes.
        writeFile(input, aes256Ctr(testKey, testIV, decrypted));
        writeFile(output, staleOutput);

        FileCryptor cryptor = testCryptor();
        const auto outcome = runToEnd(cryptor.decrypt(input, output));

        QCOMPARE(outcome.error, error);
        if (error.isEmpty()) {
            QCOMPARE(outcome.value, output);
            QCOMPARE(contentOf(output), clearText);
        } else {
            QCOMPARE(contentOf(output), staleOutput);
        }
    }

    void missingInput_data() {
        QTest::addColumn<bool>("outputExists");
        QTest::addColumn<QByteArray>("outputAfter");
        // Together the two rows show that the output is opened for writing although the input is
        // missing, and that opening it does not cut off existing content.
        QTest::newRow("missing output is created empty") << false << QByteArray();
        QTest::newRow("existing output keeps its content") << true << staleOutput;
    }

    void missingInput() {
        QFETCH(bool, outputExists);
        QFETCH(QByteArray, outputAfter);

        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("clear.txt"));
        if (outputExists) {
            writeFile(output, staleOutput);
        }
        FileCryptor cryptor = testCryptor();
        const auto outcome =
            runToEnd(cryptor.decrypt(dir.filePath(QStringLiteral("missing.enc")), output));

        QCOMPARE(outcome.error, QStringLiteral("Input file not found."));
        QVERIFY(QFile::exists(output));
        QCOMPARE(contentOf(output), outputAfter);
    }

    // The output's directory is not created, and the missing input is then never looked at.
    void outputDirectoryMissing() {
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("no-such-dir/clear.txt"));
        FileCryptor cryptor = testCryptor();
        const auto outcome =
            runToEnd(cryptor.decrypt(dir.filePath(QStringLiteral("missing.enc")), output));

        // Both paths are missing here; finding the output's path in the error shows which of the
        // two was reported.
        QVERIFY2(outcome.error.contains(output), qPrintable(outcome.error));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no-such-dir"))));
    }

    void relativePathsLandUnderBaseDirectory() {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // The current directory belongs to the whole process, so it must be restored even when a
        // check returns early. The guard is declared after dir and therefore runs first, leaving
        // the temporary directory before it is removed.
        const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        QVERIFY(QDir().mkdir(QStringLiteral("example")));
        const QByteArray clearText("relative");
        // "relative" has 8 bytes, so eight bytes of 8 fill the block.
        writeFile(dir.filePath(QStringLiteral("example/payload.enc")),
                  aes256Ctr(testKey, testIV, clearText + QByteArray(8, 8)));

        FileCryptor cryptor = testCryptor();
        const auto outcome =
            runToEnd(cryptor.decrypt(QStringLiteral("payload.enc"), QStringLiteral("clear.txt")));

        QCOMPARE(outcome.error, QString());
        // The returned path is the base directory joined with the given name, still relative.
        QCOMPARE(outcome.value, QStringLiteral("example/clear.txt"));
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("example/clear.txt"))), clearText);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("clear.txt"))));
    }
};

QTEST_MAIN(TestFileCryptor)
#include "tst_filecryptor.moc"
