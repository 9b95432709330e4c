/*
 * Checks decryptFile on real files: what it writes, what it logs and which error it ends with.
 * Payloads come from the openssl command line or from aes256Ctr, are placed in the work directory
 * under the source path, and the decrypted target is read back. The remaining tests leave the
 * payload out or plant symbolic links at the target or at the work directory itself. Every test
 * and data row gets a fresh temporary directory from init, so no work directory or link carries
 * over to the next.
 */
#include "common/sharedvariables.h"
#include "consolecapture.h"
#include "cryptor/ctrcipher.h"
#include "cryptor/filecryptor.h"
#include "payload/assetnames.h"
#include "payload/decryptfile.h"
#include "payload/workdirectory.h"
#include "sharedvariables.h"
#include "taskoutcome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace pemora;
using pemora::test::runToEnd;

namespace {

// Both paths are relative to the work directory, and the log lines show them in this form.
const QString source = QStringLiteral("avrdude/payload.enc");
const QString target = QStringLiteral("avrdude/payload.hex");
// The first line is logged at the start and the second only after success, so a failed run is
// compared with the first one alone.
const QStringList successLines = {QStringLiteral("DEBUG: Decrypt file avrdude/payload.enc"),
                                  QStringLiteral("DEBUG: Decrypt file avrdude/payload.enc. Done.")};

// Adds 1 to 16 bytes, each holding the number added: 15 bytes get one 0x01, while 0 or 16 bytes
// get a full block of 0x10. Padding is never left out, since its last byte tells how much to
// remove.
QByteArray pkcs7Padded(const QByteArray &clearText) {
    const int count = 16 - clearText.size() % 16;
    return clearText + QByteArray(count, char(count));
}

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestDecryptFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_tempDir.emplace(); }

    void cleanup() { m_tempDir.reset(); }

    // Payloads made by the openssl command line with this build's key and IV, padding added here.
    void decryptsOpensslPayload_data() {
        // The lengths lie around the 16-byte block limit, where the padding changes between one
        // byte and a whole block; 1000 leaves 8 bytes over and gets 8 more.
        QTest::addColumn<int>("length");
        QTest::newRow("empty clear text") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("fifteen bytes") << 15;
        QTest::newRow("one block") << 16;
        QTest::newRow("several blocks") << 1000;
    }

    void decryptsOpensslPayload() {
        QFETCH(int, length);
        QByteArray clearText(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i) {
            // The pattern repeats only after 256 bytes, so blocks that are swapped or decrypted
            // with the wrong counter do not look alike.
            clearText[i] = char(i * 37 + 11);
        }
        QVERIFY(QDir().mkpath(workDirectory() + QStringLiteral("avrdude")));
        const QString paddedPath = m_tempDir->filePath(QStringLiteral("padded.bin"));
        QFile padded(paddedPath);
        QVERIFY(padded.open(QIODevice::WriteOnly));
        padded.write(pkcs7Padded(clearText));
        // Closed before openssl starts, so that the padded bytes are on disk when the other
        // process reads them.
        padded.close();

        QProcess openssl;
        // An independent implementation makes the payload, so a mistake shared by this project's
        // encryption and decryption cannot cancel itself out. The padding is already in the input,
        // hence -nopad.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("enc"), QStringLiteral("-aes-256-ctr"), QStringLiteral("-K"),
                       QString::fromLatin1(FileCryptor::makeKey().toHex()), QStringLiteral("-iv"),
                       QString::fromLatin1(FileCryptor::makeIV().toHex()), QStringLiteral("-nopad"),
                       QStringLiteral("-in"), paddedPath, QStringLiteral("-out"),
                       workDirectory() + source});
        QVERIFY(openssl.waitForFinished());
        QCOMPARE(openssl.exitStatus(), QProcess::NormalExit);
        QCOMPARE(openssl.exitCode(), 0);

        // Created after openssl has finished, so it captures only what decryptFile prints.
        ConsoleCapture console;
        const auto outcome = runToEnd(decryptFile(source, target));
        const QStringList lines = console.lines();

        QCOMPARE(outcome.error, QString());
        QCOMPARE(lines, successLines);
        QCOMPARE(contentOf(workDirectory() + target), clearText);
    }

    // When staging never ran, the work directory is made (privately) and the input is missing.
    void missingPayloadEndsWithoutDoneLine() {
        ConsoleCapture console;
        const auto outcome = runToEnd(decryptFile(source, target));
        const QStringList lines = console.lines();

        QCOMPARE(outcome.error, QStringLiteral("Input file not found."));
        QCOMPARE(lines, successLines.first(1));
        // An empty result rather than the "<unreadable>" marker means the target exists without
        // content after the failure.
        QCOMPARE(contentOf(workDirectory() + target), QByteArray());
    }

    // A link planted at the clear file's path is never written through: a decrypted payload
    // replaces it, and a missing payload leaves what it points to as it was.
    void decryptionReplacesPlantedLinks_data() {
        QTest::addColumn<bool>("payloadStaged");
        QTest::newRow("payload decrypts") << true;
        QTest::newRow("payload missing") << false;
    }
    void decryptionReplacesPlantedLinks() {
        QFETCH(bool, payloadStaged);
        QVERIFY(QDir().mkpath(workDirectory() + QStringLiteral("avrdude")));
        // The file object ends with this block, which closes and flushes the payload before
        // decryptFile reads it.
        if (payloadStaged) {
            QFile payload(workDirectory() + source);
            QVERIFY(payload.open(QIODevice::WriteOnly));
            payload.write(
                aes256Ctr(FileCryptor::makeKey(), FileCryptor::makeIV(), pkcs7Padded("clear")));
        }
        const QString victim = m_tempDir->filePath(QStringLiteral("victim"));
        QFile victimFile(victim);
        QVERIFY(victimFile.open(QIODevice::WriteOnly));
        victimFile.write("precious");
        victimFile.close();
        // The link takes the very path decryptFile writes to; opening that path for writing in the
        // ordinary way would overwrite the victim.
        QVERIFY(QFile::link(victim, workDirectory() + target));

        // The outcome is not looked at, because one row succeeds and the other fails; what counts
        // is the state of the files afterwards.
        runToEnd(decryptFile(source, target));

        QCOMPARE(contentOf(victim), QByteArray("precious"));
        if (payloadStaged) {
            // Reading the content alone would follow a link, so the target is first shown to be a
            // file of its own.
            QVERIFY(!QFileInfo(workDirectory() + target).isSymLink());
            QCOMPARE(contentOf(workDirectory() + target), QByteArray("clear"));
        }
    }

    void refusesSymlinkedWorkDirectory() {
        const QString elsewhere = m_tempDir->filePath(QStringLiteral("elsewhere"));
        // The linked directory has the expected subdirectory, so following the link would not fail
        // for lack of one.
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/avrdude")));
        const QString workPath = m_tempDir->filePath(QStringLiteral("Pemora01FirmwareUpdater"));
        QVERIFY(QFile::link(elsewhere, workPath));

        const auto outcome = runToEnd(decryptFile(source, target));

        // The error must name both the path and the link. No payload is staged here, so a run that
        // followed the link could still fail, but with "Input file not found." instead.
        QVERIFY2(outcome.error.contains(workPath) && outcome.error.contains(QStringLiteral("link")),
                 qPrintable(outcome.error));
        QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/payload.hex")));
    }

private:
    // Optional so that init can build the fixture and cleanup destroy it around each test, while
    // the test object itself lives on.
    std::optional<pemora::test::TemporaryDirectoryFixture> m_tempDir;
};

QTEST_MAIN(TestDecryptFile)
#include "tst_decryptfile.moc"
