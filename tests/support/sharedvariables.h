#pragma once

#include "common/sharedvariables.h"

#include <QTemporaryDir>

namespace pemora::test {

// Saves the process's shared variable and puts it back when it goes, so that every test starts
// from the value the one before it found. Made empty unless told to keep it.
class SharedVariablesFixture {
public:
    enum class Start { Empty, AsTheyAre };

    explicit SharedVariablesFixture(Start start = Start::Empty) : m_tempDirPath(tempDirPath) {
        if (start == Start::Empty)
            tempDirPath.clear();
    }

    ~SharedVariablesFixture() { tempDirPath = m_tempDirPath; }

    SharedVariablesFixture(const SharedVariablesFixture &) = delete;
    SharedVariablesFixture &operator=(const SharedVariablesFixture &) = delete;

private:
    QString m_tempDirPath;
};

// A fresh temporary directory as the program's temporary directory; the one before is put back,
// and the directory removed, when it goes.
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
