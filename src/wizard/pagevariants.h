#pragma once

#include <QString>
#include <QStringList>

namespace pemora {

enum class DetectionVariant { Success, Failure };
enum class WritingVariant { Normal, Failure };

// Only the counts decide: the names are compared later, by the detection itself.
DetectionVariant detectionVariant(const QStringList &portsBefore, const QStringList &portsAfter);

// Nothing written yet (empty) and a clean exit ("0") keep the normal page; any other text is a
// failed write. The comparison is exact.
WritingVariant writingVariant(const QString &returnCode);

} // namespace pemora
