#include "logtext.h"

namespace pemora {

void LogText::assign(const QString &text) {
    m_text = text;
    ++m_epoch;
}

} // namespace pemora
