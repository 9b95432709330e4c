/*
 * Replacing the text raises the epoch, even for equal text; appending a line leaves it alone.
 */
#include "logtext.h"

namespace pemora {

void LogText::assign(const QString &text) {
    m_text = text;
    ++m_epoch;
}

void LogText::appendLine(const QString &line) {
    if (!m_text.isEmpty() && !m_text.endsWith(u'\n'))
        m_text.append(u'\n');
    m_text.append(line);
}

} // namespace pemora
