#include "versioncheck.h"

#include "common/console.h"
#include "common/sharedvariables.h"

#include <QRegularExpression>

namespace pemora {

bool isUnsupportedFirmwareVersion(const QString &assetName) {
    // [0-9] rather than \d: Qt's \d also matches non-ASCII digits such as full-width ones. The
    // digits are captured on their own: a character around them can take two UTF-16 units.
    static const QRegularExpression versionRun(QStringLiteral("[^0-9]([0-9]{3,4})[^0-9]"));
    static const QRegularExpression supportedVersion(
        QStringLiteral("^[0-9]\\.[0-9]\\.[0-9]{1,2}$"));

    QString digits;
    for (QRegularExpressionMatchIterator matches = versionRun.globalMatch(assetName);
         matches.hasNext();) {
        digits = matches.next().captured(1);
    }
    if (digits.isEmpty()) {
        return true;
    }
    firmwareVersion = digits.left(1) + u'.' + digits.mid(1, 1) + u'.' + digits.mid(2);
    debugLine(QStringLiteral("Firmware version string ") + firmwareVersion);
    return !supportedVersion.match(firmwareVersion).hasMatch();
}

} // namespace pemora
