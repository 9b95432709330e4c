#pragma once

#include <functional>

namespace pemora {

// Ends the application with an exit status. The finish button and the unsupported-version dialog
// end the program through here; tests replace the handler to observe the ending.
void endApplication(int status);

using ExitHandler = std::function<void(int status)>;
// Replaces the handler and returns the previous one.
ExitHandler setExitHandler(ExitHandler handler);

} // namespace pemora
