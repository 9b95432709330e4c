#pragma once

#include <QString>
#include <exception>

namespace pemora {

// Prints "DEBUG: " + text as one line on standard output and flushes it, so that a piped
// log is complete even when the program ends abruptly.
void debugLine(const QString &text);

// Whether debugLine prints at all: always in the window; in the terminal front end only when asked
// for, as its own output shares standard output with them.
void setDebugLinesShown(bool shown);

// The one place that reports an error nobody else handled: an error escaping a button press or
// a task that was started without waiting. It goes to standard error; the program carries on.
void reportUncaughtError(std::exception_ptr error);

} // namespace pemora
