#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Drives the fake libserialport: which ports it lists, how its calls fail, and what it handed
// out. Constructing one points LIBSERIALPORT_PATH at the fake and gives it fresh control files.
class FakePorts {
public:
    FakePorts();

    // The fake's library: the build's, or the copy that PEMORA_TEST_FAKE_SERIALPORT_FILE names
    // (for a program run as a user who cannot enter the build's folder).
    static QString libraryFile();

    // Port names or directive lines, written as given.
    void setLines(const QByteArrayList &lines);
    void setPorts(const QStringList &names);

    // Makes the ports named in the lines USB ports, each line as the fake reads it: name, vendor
    // and product id in hexadecimal, manufacturer, product, serial number and description,
    // separated by tabs; "*" for the name stands for every port without a line of its own.
    void setUsbIdentities(const QByteArrayList &lines);

    QByteArrayList log() const;
    QStringList probedNames() const;

    // Empty when every port list, port handle and error message handed out was released;
    // otherwise it tells what was not.
    QString unreleased() const;

private:
    QTemporaryDir m_dir;
};
