/*
 * Checks which file the serial port library is taken from, depending on LIBSERIALPORT_PATH, and
 * what is reported when it cannot be used. The name rules are tested alone through location(),
 * without loading. The loading tests set the variable, call functions() and ask the dynamic loader
 * which file the returned pointers belong to, so they judge the real outcome and not just a path
 * string. As the environment belongs to the whole process, init() clears the variable before each
 * case. The paths of the prepared libraries come in as macros.
 */
#include "common/error.h"
#include "device/serialportlibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <dlfcn.h>

using namespace pemora;
using namespace Qt::StringLiterals;

// Lets a Reason be a column of a data table and be read back with QFETCH.
Q_DECLARE_METATYPE(pemora::LibraryLoadError::Reason)

namespace {

// The file from which the running process took a function.
QString fileHolding(void *function) {
    // dladdr() returns zero on failure, and a pointer that lies in no loaded object ends up as an
    // empty name, which then fails the comparison with the expected file.
    Dl_info info{};
    if (!dladdr(function, &info) || !info.dli_fname)
        return QString();
    // Links are resolved here and in canonical() alike, so a library loaded through a link still
    // compares equal to its target.
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

// Asks without changing the answer: RTLD_NOLOAD yields a handle only for a library that is already
// in the process and never loads one.
bool isLoaded(const QString &file) {
    void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_NOLOAD);
    // Even with RTLD_NOLOAD a successful dlopen() adds a reference, which would keep the library
    // in the process if it were not dropped again.
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

QString canonical(const QString &path) {
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class TestSerialPortLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without this, a setting from an earlier case would carry over, and the "unset" row of
    // loads() would not be unset.
    void init() { qunsetenv("LIBSERIALPORT_PATH"); }

    void location_data();
    void location();
    void loads_data();
    void loads();
    void loadFailure_data();
    void loadFailure();
    void keepsTheFirstSuccessfulLoad();
};

void TestSerialPortLibrary::location_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << u"libserialport.so.0"_s;
    // The macros are plain string literals; the u"" before and the ""_s after join with them into
    // one QString literal.
    QTest::newRow("existing file")
        << u"" FAKE_SERIALPORT_FILE ""_s << u"" FAKE_SERIALPORT_FILE ""_s;
    QTest::newRow("existing directory")
        << u"" FAKE_SERIALPORT_DIR ""_s << u"" FAKE_SERIALPORT_DIR "/libserialport.so.0"_s;
    QTest::newRow("bare name") << u"serialport"_s << u"libserialport.so"_s;
    QTest::newRow("prefix present") << u"libserialport"_s << u"libserialport.so"_s;
    QTest::newRow("extension present") << u"serialport.so.0"_s << u"libserialport.so.0"_s;
    QTest::newRow("prefix and extension present") << u"libfoo.so.2"_s << u"libfoo.so.2"_s;
    // Only the last component gets the prefix and extension: "serialport" becomes
    // "libserialport.so" while "/no/such/dir/" stays as it is.
    QTest::newRow("missing path: the name part completed")
        << u"/no/such/dir/serialport"_s << u"/no/such/dir/libserialport.so"_s;
}

void TestSerialPortLibrary::location() {
    QFETCH(QString, setting);
    QFETCH(QString, expected);

    QCOMPARE(SerialPortLibrary::location(setting), expected);
}

void TestSerialPortLibrary::loads_data() {
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("expectedFile");

    QTest::newRow("file") << QByteArray(FAKE_SERIALPORT_FILE) << canonical(FAKE_SERIALPORT_FILE);
    QTest::newRow("directory") << QByteArray(FAKE_SERIALPORT_DIR)
                               << canonical(FAKE_SERIALPORT_DIR "/libserialport.so.0");
    // The fake's own directory is on LD_LIBRARY_PATH in this test's environment.
    QTest::newRow("name through the system's search")
        << QByteArray("fakeserialport") << canonical(FAKE_SERIALPORT_FILE);
    // A null QByteArray, as opposed to an empty one, tells loads() to leave the variable unset.
    QTest::newRow("unset: the machine's libserialport")
        << QByteArray() << canonical(u"" SYSTEM_SERIALPORT_FILE ""_s);
}

void TestSerialPortLibrary::loads() {
    QFETCH(QByteArray, setting);
    QFETCH(QString, expectedFile);
    if (!setting.isNull())
        qputenv("LIBSERIALPORT_PATH", setting);

    SerialPortLibrary library;
    SerialPortLibrary::Functions functions;
    try {
        functions = library.functions();
    } catch (const Error &error) {
        QFAIL(error.what());
    }

    // Every function is checked, not just one, so that a set gathered from two different files
    // would be noticed.
    const QList<void *> resolved = {reinterpret_cast<void *>(functions.listPorts),
                                    reinterpret_cast<void *>(functions.getPortName),
                                    reinterpret_cast<void *>(functions.freePortList),
                                    reinterpret_cast<void *>(functions.getPortByName),
                                    reinterpret_cast<void *>(functions.freePort),
                                    reinterpret_cast<void *>(functions.lastErrorCode),
                                    reinterpret_cast<void *>(functions.lastErrorMessage),
                                    reinterpret_cast<void *>(functions.freeErrorMessage)};
    for (void *function : resolved)
        QCOMPARE(fileHolding(function), expectedFile);
}

void TestSerialPortLibrary::loadFailure_data() {
    QTest::addColumn<QByteArray>("setting");
    // The file that must no longer be in the process after the failure; empty where the row has no
    // library to check.
    QTest::addColumn<QString>("unloadedFile");
    QTest::addColumn<QString>("messagePart");
    QTest::addColumn<LibraryLoadError::Reason>("reason");
    using Reason = LibraryLoadError::Reason;

    QTest::newRow("missing path") << QByteArray("/no/such/dir/libserialport.so.0") << QString()
                                  << u"/no/such/dir/libserialport.so.0"_s << Reason::NotFound;
    QTest::newRow("name not found") << QByteArray("nosuchserialport") << QString()
                                    << u"libnosuchserialport.so"_s << Reason::NotFound;
    // This source file serves as a file that exists but cannot be loaded, so the reason has to be
    // Unusable and not NotFound.
    const QString notALibrary = QFINDTESTDATA("tst_serialportlibrary.cpp");
    QTest::newRow("a file that is no library")
        << QFile::encodeName(notALibrary) << QString() << notALibrary << Reason::Unusable;
    QTest::newRow("library without any of the functions")
        << QByteArray(UNRELATED_LIBRARY_FILE) << u"" UNRELATED_LIBRARY_FILE ""_s
        << u"sp_list_ports"_s << Reason::Unusable;
    // Only the last lookup can fail here, so the load must be undone even after the other
    // functions were found.
    QTest::newRow("library without the last function")
        << QByteArray(INCOMPLETE_SERIALPORT_FILE) << u"" INCOMPLETE_SERIALPORT_FILE ""_s
        << u"sp_free_error_message"_s << Reason::Unusable;
}

void TestSerialPortLibrary::loadFailure() {
    QFETCH(QByteArray, setting);
    QFETCH(QString, unloadedFile);
    QFETCH(QString, messagePart);
    QFETCH(LibraryLoadError::Reason, reason);
    qputenv("LIBSERIALPORT_PATH", setting);

    SerialPortLibrary library;
    try {
        library.functions();
        QFAIL("the load did not fail");
    } catch (const LibraryLoadError &error) {
        QVERIFY2(error.message().contains(messagePart), error.what());
        QCOMPARE(error.reason(), reason);
        // The loader's own words, which the page passes on when a file was found.
        QVERIFY2(!error.loaderMessage().isEmpty() && error.message().contains(messagePart),
                 error.what());
    }
    // The library object is still alive at this point, so the failed load itself must have let go
    // of the file, not the destructor.
    if (!unloadedFile.isEmpty())
        QVERIFY(!isLoaded(unloadedFile));
}

// A failure is not remembered, but a success is: the same object fails first, loads once the
// setting is right, and then keeps its functions although the setting changes again.
void TestSerialPortLibrary::keepsTheFirstSuccessfulLoad() {
    SerialPortLibrary library;
    qputenv("LIBSERIALPORT_PATH", "/no/such/dir/libserialport.so.0");
    QVERIFY_THROWS_EXCEPTION(Error, library.functions());

    qputenv("LIBSERIALPORT_PATH", FAKE_SERIALPORT_FILE);
    void *listPorts = reinterpret_cast<void *>(library.functions().listPorts);
    QCOMPARE(fileHolding(listPorts), canonical(FAKE_SERIALPORT_FILE));

    qputenv("LIBSERIALPORT_PATH", FAKE_SERIALPORT_DIR);
    QCOMPARE(reinterpret_cast<void *>(library.functions().listPorts), listPorts);
}

QTEST_MAIN(TestSerialPortLibrary)
#include "tst_serialportlibrary.moc"
