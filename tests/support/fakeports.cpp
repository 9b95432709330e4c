/*
 * Steers the fake serial port library through environment variables that name files in a temporary
 * folder. The setters each rewrite a control file whole, and the readers parse the log as it
 * stands when they are called. probedNames() and unreleased() both build on log().
 */
#include "fakeports.h"

#include <QFile>

namespace {

// Earlier contents are replaced, not added to, and an empty list leaves an empty file. A failure
// to open ends the test program.
void writeControlFile(const QString &path, const QByteArrayList &lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("Cannot write the fake's control file %s", qPrintable(path));
    for (const QByteArray &line : lines)
        file.write(line + '\n');
}

} // namespace

QString FakePorts::libraryFile() {
    return qEnvironmentVariable("PEMORA_TEST_FAKE_SERIALPORT_FILE",
                                QStringLiteral(FAKE_SERIALPORT_FILE));
}

FakePorts::FakePorts() {
    qputenv("LIBSERIALPORT_PATH", QFile::encodeName(libraryFile()));
    qputenv("FAKE_SERIALPORT_PORTS", QFile::encodeName(m_dir.filePath(QStringLiteral("ports"))));
    qputenv("FAKE_SERIALPORT_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("log"))));
    qputenv("FAKE_SERIALPORT_USB", QFile::encodeName(m_dir.filePath(QStringLiteral("usb"))));
    // Only the ports file is created here, with no ports in it; the usb file appears with the
    // first setUsbIdentities().
    setLines({});
}

void FakePorts::setUsbIdentities(const QByteArrayList &lines) {
    writeControlFile(m_dir.filePath(QStringLiteral("usb")), lines);
}

void FakePorts::setLines(const QByteArrayList &lines) {
    writeControlFile(m_dir.filePath(QStringLiteral("ports")), lines);
}

void FakePorts::setPorts(const QStringList &names) {
    QByteArrayList lines;
    for (const QString &name : names)
        lines.append(name.toUtf8());
    setLines(lines);
}

QByteArrayList FakePorts::log() const {
    QFile file(m_dir.filePath(QStringLiteral("log")));
    // A log that does not exist yet reads as no calls.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    // Each line ends in a newline, so the split leaves an empty last piece: "list\nfree-list\n"
    // gives three pieces, of which two stay.
    lines.removeLast();
    return lines;
}

QStringList FakePorts::probedNames() const {
    QStringList names;
    for (const QByteArray &line : log()) {
        if (line.startsWith("probe "))
            names.append(QString::fromUtf8(line.mid(6)));
    }
    return names;
}

// Compares totals per kind and not individual handles, so more releases than takes are reported as
// well. Two "list" lines against one "free-list" give "2 list but 1 free-list".
QString FakePorts::unreleased() const {
    const QByteArrayList lines = log();
    const auto count = [&lines](const QByteArray &prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&prefix](const QByteArray &line) { return line.startsWith(prefix); });
    };
    QStringList leaks;
    const std::pair<QByteArray, QByteArray> pairs[] = {
        {"list", "free-list"}, {"probe ", "free-port "}, {"message", "free-message"}};
    for (const auto &[taken, released] : pairs) {
        if (count(taken) != count(released))
            leaks.append(QStringLiteral("%1 %2 but %3 %4")
                             .arg(count(taken))
                             .arg(QString::fromLatin1(taken))
                             .arg(count(released))
                             .arg(QString::fromLatin1(released)));
    }
    return leaks.join(QStringLiteral("; "));
}
