#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace pemora {

struct WizardState;
struct WriteOutcome;

enum class DetectionVariant { Success, Failure };
enum class WritingVariant { Normal, Failure };

// Only the counts decide: the names are compared later, by the detection itself.
DetectionVariant detectionVariant(const QStringList &portsBefore, const QStringList &portsAfter);

// The failure variant when avrdude exited with anything but 0; the normal one before and during a
// write, after a clean exit, and after a write that ended before avrdude could (the page's texts
// then say so).
WritingVariant writingVariant(const std::optional<WriteOutcome> &outcome);

// The title and the bold line that the writing page shows in its variant for the state.
QString writingPageTitle(const WizardState &state);
QString writingPageResult(const WizardState &state);

} // namespace pemora
