#pragma once

#include <QString>
#include <QStringList>

// Redirects a standard stream (stdout or stderr) of this process into an anonymous file in memory
// while the object lives, so a test can read the console lines the program printed. The file lives
// in no folder: a test may point TMPDIR anywhere, even at one that is missing.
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
    int m_stream;
    int m_saved;
    int m_capture;
};
