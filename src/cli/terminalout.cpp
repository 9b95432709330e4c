/*
 * Mixes lasting output with one progress text. On a terminal that text stays on an unfinished
 * line, remembered in m_progress, and is erased before other output: line draws it again
 * afterwards, raw forgets it. Elsewhere progress becomes ordinary lines, thinned by comparison
 * with m_lastPlain.
 */
#include "terminalout.h"

namespace pemora::cli {

namespace {

// Back to the line's start and erase it.
const QString eraseLine = QStringLiteral("\r\x1b[K");

// The text without its figures: a plain line is due whenever this changes.
QString phaseOf(const QString &text) {
    // "Writing 40%" gives "Writing"; a text without a space stays whole apart from its percent
    // signs.
    QString phase = text;
    phase.remove(QChar(u'%'));
    return phase.left(phase.lastIndexOf(u' '));
}

int percentIn(const QString &text) {
    return text.section(u' ', -1).remove(u'%').toInt();
}

} // namespace

void TerminalOut::write(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_stream);
    // Progress has no newline to push it out of a line-buffered stream.
    std::fflush(m_stream);
}

void TerminalOut::clearProgress() {
    if (m_terminal && !m_progress.isEmpty())
        write(eraseLine);
}

void TerminalOut::line(const QString &text) {
    clearProgress();
    write(text + u'\n');
    if (m_terminal && !m_progress.isEmpty())
        write(m_progress);
}

void TerminalOut::raw(const QString &text) {
    clearProgress();
    m_progress.clear();
    write(text);
}

bool TerminalOut::plainLineDue(const QString &text) const {
    // After "Writing 38%", 39% is held back because both are in the thirties, and 40% is due.
    if (!text.endsWith(u'%') || phaseOf(text) != phaseOf(m_lastPlain))
        return true;
    return percentIn(text) / 10 != percentIn(m_lastPlain) / 10;
}

void TerminalOut::progress(const QString &text) {
    if (!m_terminal) {
        if (!text.isEmpty() && text != m_lastPlain && plainLineDue(text)) {
            m_lastPlain = text;
            write(text + u'\n');
        }
        return;
    }
    // Erasing depends on the old text still being in m_progress, so this comes before the
    // assignment.
    clearProgress();
    m_progress = text;
    write(text);
}

void TerminalOut::eraseEchoedInterrupt() {
    if (!m_terminal)
        return;
    write(eraseLine);
    write(m_progress);
}

void TerminalOut::endProgress() {
    // The newline leaves the last progress on screen; once forgotten, later output no longer
    // erases it.
    if (m_terminal && !m_progress.isEmpty())
        write(QStringLiteral("\n"));
    m_progress.clear();
}

} // namespace pemora::cli
