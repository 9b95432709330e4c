#include "pagevariants.h"

namespace pemora {

DetectionVariant detectionVariant(const QStringList &portsBefore, const QStringList &portsAfter) {
    return portsAfter.size() == portsBefore.size() + 1 ? DetectionVariant::Success
                                                       : DetectionVariant::Failure;
}

WritingVariant writingVariant(const QString &returnCode) {
    return returnCode.isEmpty() || returnCode == QLatin1String("0") ? WritingVariant::Normal
                                                                    : WritingVariant::Failure;
}

} // namespace pemora
