#include "versioncheck.h"

#include "common/console.h"

#include <QRegularExpression>

namespace pemora {

std::optional<QString> firmwareVersionIn(const QString &assetName) {
    // [0-9] rather than \d: Qt's \d also matches non-ASCII digits such as full-width ones. The
    // digits are captured on their own: a character around them can take two UTF-16 units.
    static const QRegularExpression versionRun(QStringLiteral("[^0-9]([0-9]{3,4})[^0-9]"));

    QString digits;
    for (QRegularExpressionMatchIterator matches = versionRun.globalMatch(assetName);
         matches.hasNext();) {
        digits = matches.next().captured(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    return digits.left(1) + u'.' + digits.mid(1, 1) + u'.' + digits.mid(2);
}

bool isUnsupportedFirmwareVersion(const QString &assetName) {
    static const QRegularExpression supportedVersion(
        QStringLiteral("^[0-9]\\.[0-9]\\.[0-9]{1,2}$"));

    const std::optional<QString> version = firmwareVersionIn(assetName);
    if (!version)
        return true;
    debugLine(QStringLiteral("Firmware version string ") + *version);
    return !supportedVersion.match(*version).hasMatch();
}

} // namespace pemora
