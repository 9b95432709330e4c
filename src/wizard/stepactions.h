#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace pemora {

class FirmwareWriter;
class Staging;
class WizardStore;
class WritingPresenter;

// The work the next button does on the steps that have any, before the wizard advances. An error
// thrown here ends the press without the advance.

// Starts staging the assets without waiting for it, checks the firmware's version (calling
// unsupported when the shipped one is not supported), and moves the ring on.
void startStagingAndCheckVersion(Staging &staging, WizardStore &store,
                                 const std::function<void()> &unsupported);

// Readies the writing page and starts the write to the port without waiting for it; the write
// fills the page.
void startWrite(WritingPresenter &presenter, FirmwareWriter &writer,
                const std::optional<QString> &port);

} // namespace pemora
