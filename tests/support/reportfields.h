#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace pemora::test {

// The "Name: value" lines of a write report, above its log.
inline QMap<QString, QString> reportFields(const QString &report) {
    QMap<QString, QString> fields;
    const QString head = report.section(QStringLiteral("\nLog:\n"), 0, 0);
    for (const QString &line : head.split(u'\n')) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 2));
    }
    return fields;
}

// The whole log at the report's end.
inline QString reportLog(const QString &report) {
    return report.section(QStringLiteral("\nLog:\n"), 1);
}

} // namespace pemora::test
