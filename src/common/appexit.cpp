/*
 * Keeps one replaceable handler for the whole process; the default asks Qt's event loop to exit,
 * so endApplication returns to its caller.
 */
#include "appexit.h"

#include <QCoreApplication>

namespace pemora {

namespace {

ExitHandler &exitHandler() {
    static ExitHandler handler = [](int status) { QCoreApplication::exit(status); };
    return handler;
}

} // namespace

void endApplication(int status) {
    exitHandler()(status);
}

ExitHandler setExitHandler(ExitHandler handler) {
    return std::exchange(exitHandler(), std::move(handler));
}

} // namespace pemora
