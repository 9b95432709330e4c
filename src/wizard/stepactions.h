#pragma once

namespace pemora {

class WizardFlow;

// The work the next button does on the steps that have any, before the wizard advances. An error
// thrown here ends the press without the advance.

// Starts staging the assets without waiting for it, checks the firmware's version (the view opens
// the unsupported-version dialog when it is not supported), and moves the ring on.
void startStagingAndCheckVersion(WizardFlow &wizard);

// Readies the writing page and starts the write without waiting for it; the write fills the page.
void startWrite(WizardFlow &wizard);

} // namespace pemora
