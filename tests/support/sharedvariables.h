#pragma once

#include "common/sharedvariables.h"

#include <QTemporaryDir>

namespace pemora::test {

// Saves the process's shared variables and puts them back when it goes, so that every test
// starts from the values the one before it found. Made empty unless told to keep them.
class SharedVariablesFixture {
public:
    enum class Start { Empty, AsTheyAre };

    explicit SharedVariablesFixture(Start start = Start::Empty)
        : m_tempDirPath(tempDirPath), m_firmwareVersion(firmwareVersion), m_log(avrdudeLog),
          m_returnCode(avrdudeReturnCode) {
        if (start == Start::Empty) {
            tempDirPath.clear();
            firmwareVersion.clear();
            avrdudeLog.clear();
            avrdudeReturnCode.clear();
        }
    }

    ~SharedVariablesFixture() {
        tempDirPath = m_tempDirPath;
        firmwareVersion = m_firmwareVersion;
        avrdudeLog = m_log;
        avrdudeReturnCode = m_returnCode;
    }

    SharedVariablesFixture(const SharedVariablesFixture &) = delete;
    SharedVariablesFixture &operator=(const SharedVariablesFixture &) = delete;

private:
    QString m_tempDirPath;
    QString m_firmwareVersion;
    LogText m_log;
    QString m_returnCode;
};

// A fresh temporary directory as the program's temporary directory, with the other shared
// variables empty; everything is put back, and the directory removed, when it goes.
class TemporaryDirectoryFixture {
public:
    TemporaryDirectoryFixture() { tempDirPath = m_directory.path(); }

    bool isValid() const { return m_directory.isValid(); }
    QString path() const { return m_directory.path(); }
    QString filePath(const QString &name) const { return m_directory.filePath(name); }

private:
    SharedVariablesFixture m_shared;
    QTemporaryDir m_directory;
};

} // namespace pemora::test
