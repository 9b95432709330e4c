#pragma once

#include <QString>
#include <QTemporaryFile>

// Redirects a standard stream (stdout or stderr) of this process into a temporary file while the
// object lives, so a test can read the console lines the program printed.
class ConsoleCapture {
public:
    enum class Stream { Output = 1, Error = 2 };

    explicit ConsoleCapture(Stream stream = Stream::Output);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // Everything printed since the capture began.
    QString text() const;
    QStringList lines() const;

private:
    int m_fd;
    int m_saved;
    QTemporaryFile m_file;
};
