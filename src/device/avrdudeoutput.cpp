#include "avrdudeoutput.h"

#include <QStringList>
#include <algorithm>
#include <utility>

namespace pemora {

namespace {

// The phrases avrdude uses for the failures it can name, in the order in which they are tried.
const std::pair<QString, AvrdudeResult> knownFailures[] = {
    // A USB serial port that vanishes fails reads with ENXIO on macOS and with EIO on Linux.
    {QStringLiteral("Device not configured"), AvrdudeResult::UsbConnectionLost},
    {QStringLiteral("Input/output error"), AvrdudeResult::UsbConnectionLost},
    {QStringLiteral("protocol expects sync byte 0x14 but got 0x6d"), AvrdudeResult::AvrdudeTooOld},
    {QStringLiteral("programmer is not responding"), AvrdudeResult::DeviceNotAnswering},
};

// What the operating system said when avrdude could not open the port ("cannot open port <name>:
// <system error>"), in the order in which they are tried; every phrase of a row must be there.
const std::pair<QStringList, PortProblem> portProblems[] = {
    {{QStringLiteral("Permission denied")}, PortProblem::PermissionDenied},
    {{QStringLiteral("Device or resource busy")}, PortProblem::Busy},
    {{QStringLiteral("cannot open port"), QStringLiteral("No such file or directory")},
     PortProblem::Missing},
};

AvrdudeResult resultOf(int exitCode, const QString &log) {
    if (exitCode != 0)
        return AvrdudeResult::Failed;
    for (const auto &[phrase, result] : knownFailures) {
        if (log.contains(phrase))
            return result;
    }
    // avrdude can report failed page writes and still exit with 0.
    if (log.contains(QStringLiteral("error")))
        return AvrdudeResult::Failed;
    return AvrdudeResult::Succeeded;
}

PortProblem portProblemIn(const QString &log) {
    for (const auto &[phrases, problem] : portProblems) {
        const bool allThere =
            std::all_of(phrases.begin(), phrases.end(),
                        [&log](const QString &phrase) { return log.contains(phrase); });
        if (allThere)
            return problem;
    }
    return PortProblem::None;
}

} // namespace

QString decodeAvrdudeOutput(const QByteArray &chunk) {
    QString text(chunk.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : chunk) {
        const auto value = static_cast<uchar>(byte);
        *out++ = value < 0x80 ? QChar(value) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}

AvrdudeProgress readAvrdudeChunk(const QByteArray &chunk) {
    AvrdudeProgress progress;
    progress.text = decodeAvrdudeOutput(chunk);
    progress.writingStarted = progress.text.contains(QStringLiteral("Writing"));
    progress.progressMark = progress.text.contains(u'#');
    return progress;
}

AvrdudeOutcome classifyAvrdudeRun(int exitCode, const QString &log) {
    AvrdudeOutcome outcome;
    outcome.result = resultOf(exitCode, log);
    if (outcome.result != AvrdudeResult::Succeeded)
        outcome.portProblem = portProblemIn(log);
    return outcome;
}

} // namespace pemora
