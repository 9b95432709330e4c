#pragma once

#include <QString>

namespace pemora {

// The text that avrdude's error output accumulates into. Appending costs in proportion to the
// appended text; the epoch changes whenever the text is replaced rather than extended, so a view
// can show only the new tail while the epoch stays the same.
class LogText {
public:
    const QString &text() const { return m_text; }
    quint64 epoch() const { return m_epoch; }

    void append(const QString &more) { m_text.append(more); }
    // Appends a line of text below what the log holds, starting a new line unless the log is
    // empty or already ends with one.
    void appendLine(const QString &line);
    void assign(const QString &text);
    void clear() { assign(QString()); }

    bool contains(const QString &phrase) const { return m_text.contains(phrase); }

private:
    QString m_text;
    quint64 m_epoch = 0;
};

} // namespace pemora
