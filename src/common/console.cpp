/*
 * Writes each message as one UTF-8 line and flushes it: debug lines to standard output while they
 * are enabled, unhandled errors to standard error regardless of that switch.
 */
#include "console.h"

#include <cstdio>
#include <stdexcept>

namespace pemora {

namespace {

void writeLine(std::FILE *stream, const QString &line) {
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

bool debugLinesShown = true;

} // namespace

void debugLine(const QString &text) {
    if (debugLinesShown)
        writeLine(stdout, QStringLiteral("DEBUG: ") + text);
}

void setDebugLinesShown(bool shown) {
    debugLinesShown = shown;
}

// The pointer must hold an exception, since rethrowing a null one is undefined.
void reportUncaughtError(std::exception_ptr error) {
    QString description;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        description = QString::fromUtf8(e.what());
    } catch (...) {
        description = QStringLiteral("unknown error");
    }
    writeLine(stderr, QStringLiteral("Unhandled error: ") + description);
}

} // namespace pemora
