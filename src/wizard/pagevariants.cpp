#include "pagevariants.h"

#include "write/firmwarewriter.h"

namespace pemora {

DetectionVariant detectionVariant(const QStringList &portsBefore, const QStringList &portsAfter) {
    return portsAfter.size() == portsBefore.size() + 1 ? DetectionVariant::Success
                                                       : DetectionVariant::Failure;
}

WritingVariant writingVariant(const std::optional<WriteOutcome> &outcome) {
    return outcome && outcome->avrdudeFailed() ? WritingVariant::Failure : WritingVariant::Normal;
}

} // namespace pemora
