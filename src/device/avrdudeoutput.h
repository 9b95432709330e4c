#pragma once

#include <QByteArray>
#include <QString>

namespace pemora {

class MyStatefulWidgetState;

// Understands avrdude's error output for one write: each chunk goes into avrdudeLog and moves
// the progress ring and the status line of the writing page, and the exit code together with
// the whole log decides what the page reports. It knows nothing of the process it comes from.
class AvrdudeOutput {
public:
    explicit AvrdudeOutput(MyStatefulWidgetState &state);

    // avrdude writes 7-bit ASCII; a byte of 0x80 or above becomes U+FFFD so that the rest of
    // the output is still shown and understood.
    static QString decode(const QByteArray &chunk);

    // Looks at this chunk's text only: a marker split across two chunks is not seen, and the
    // cost does not grow with the log.
    void feed(const QByteArray &chunk);

    // Once avrdude has ended: records the exit code and applies the first matching outcome, all
    // in one state update. The phrases are looked up in the whole log, once.
    void finish(int exitCode);

private:
    MyStatefulWidgetState &m_state;
    QString m_dots = QStringLiteral(".");
};

} // namespace pemora
