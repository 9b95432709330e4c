#pragma once

#include "wizard/deviceportsearch.h"

#include <chrono>

namespace pemora::test {

// How long the look-up for the device's port lasts in tests of what comes once it has given up.
// Its real 5 s are what the user is promised, and tst_portdetection waits them out; the other
// tests would only wait. Four looks long, so that a look-up giving up at its first look is caught.
inline constexpr std::chrono::milliseconds shortLookingLimit{1000};

// Gives the search the short limit from its next start on; it looks as often as ever.
inline void shortenTheLookUp(DevicePortSearch &search) {
    search.setBounds(DevicePortSearch::defaultLookInterval, shortLookingLimit);
}

} // namespace pemora::test
