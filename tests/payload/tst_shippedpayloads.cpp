/*
 * Stages the payloads into a temporary work directory, decrypts one of them per row and compares
 * the result byte for byte with the clear file that a build macro names. Staging runs first, so
 * that the encrypted file lies in the work directory when decryptFile() is called. The row's
 * encrypted and decrypted names are relative to that directory, while the clear source is a path
 * of its own.
 */
#include "common/sharedvariables.h"
#include "payload/assetnames.h"
#include "payload/decryptfile.h"
#include "payload/staging.h"
#include "payload/workdirectory.h"
#include "taskoutcome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace pemora;
using pemora::test::runToEnd;

namespace {

// The marker carries the path, so two unreadable files with different paths never compare as
// equal.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll()
                                          : QByteArray("<unreadable: ") + path.toUtf8() + '>';
}

} // namespace

// The payloads in the program's resources, staged and decrypted as a firmware write does, give
// back the files the build encrypted.
class TestShippedPayloads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decryptToTheirSources_data() {
        QTest::addColumn<QString>("encrypted");
        QTest::addColumn<QString>("decrypted");
        QTest::addColumn<QString>("clearSource");
        QTest::newRow("avrdude configuration")
            << QStringLiteral("avrdude/avrdude.enc") << QStringLiteral("avrdude/avrdude.conf")
            << QStringLiteral(PEMORA_TEST_CLEAR_AVRDUDE_CONF);
        QTest::newRow("firmware image") << QStringLiteral("avrdude/Pemora01_V1200.enc")
                                        << QStringLiteral("avrdude/Pemora01_V1200.hex")
                                        << QStringLiteral(PEMORA_TEST_CLEAR_FIRMWARE);
    }

    void decryptToTheirSources() {
        QFETCH(QString, encrypted);
        QFETCH(QString, decrypted);
        QFETCH(QString, clearSource);
        if (clearSource.isEmpty()) {
            QSKIP("This build ships a ready-made payload whose clear text is unknown here.");
        }
        QTemporaryDir dir;
        // Set anew for each row, since dir deletes its folder when the function returns.
        tempDirPath = dir.path();

        QCOMPARE(runToEnd(stageAssets()).error, QString());
        // The avrdude program is staged as it is, without a decryption step, so it is compared
        // right after staging.
        QCOMPARE(contentOf(workDirectory() + QStringLiteral("avrdude/avrdude")),
                 contentOf(QStringLiteral(PEMORA_TEST_AVRDUDE)));
        QCOMPARE(runToEnd(decryptFile(encrypted, decrypted)).error, QString());
        QVERIFY(contentOf(workDirectory() + decrypted) == contentOf(clearSource));
    }
};

QTEST_MAIN(TestShippedPayloads)
#include "tst_shippedpayloads.moc"
