#pragma once

#include <QString>
#include <cstdio>

namespace pemora::cli {

// The program's own output on standard output. On a terminal the progress line is redrawn in
// place, and every other line is printed above it; into a pipe or a file the progress goes as
// plain lines, only when its percentage reaches the next tenth or its phase changes, with no
// control sequence at all.
class TerminalOut {
public:
    explicit TerminalOut(std::FILE *stream, bool terminal)
        : m_stream(stream), m_terminal(terminal) {}

    bool terminal() const { return m_terminal; }

    // A line of its own, kept.
    void line(const QString &text);
    // Text exactly as given, as avrdude's log streams.
    void raw(const QString &text);
    // The progress line; empty clears it.
    void progress(const QString &text);
    // Ends the progress line, so that the next output starts on a line of its own.
    void endProgress();
    // The terminal echoes a typed Ctrl-C as "^C" where the cursor stands: the line is erased and
    // the progress drawn again, so that the echo sticks neither to the progress nor to the next
    // line.
    void eraseEchoedInterrupt();

private:
    void write(const QString &text);
    void clearProgress();
    bool plainLineDue(const QString &text) const;

    std::FILE *m_stream;
    bool m_terminal;
    QString m_progress;
    QString m_lastPlain;
};

} // namespace pemora::cli
