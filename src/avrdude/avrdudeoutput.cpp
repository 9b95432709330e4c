#include "avrdudeoutput.h"

#include <QRegularExpression>
#include <QStringTokenizer>
#include <algorithm>
#include <iterator>
#include <utility>

namespace pemora {

namespace {

// avrdude -v opens with "avrdude: Version 7.1"; the programmer's "Hardware Version: " lines are
// not it.
const QRegularExpression avrdudeVersionLine(QStringLiteral(R"(^\S+: Version (\S+))"),
                                            QRegularExpression::MultilineOption);

// The phrases avrdude uses for the failures it can name, in the order in which they are tried.
const std::pair<QString, AvrdudeResult> knownFailures[] = {
    // A USB serial port that vanishes fails reads with ENXIO on macOS and with EIO on Linux.
    {QStringLiteral("Device not configured"), AvrdudeResult::UsbConnectionLost},
    {QStringLiteral("Input/output error"), AvrdudeResult::UsbConnectionLost},
    {QStringLiteral("protocol expects sync byte 0x14 but got 0x6d"), AvrdudeResult::AvrdudeTooOld},
    {QStringLiteral("programmer is not responding"), AvrdudeResult::DeviceNotAnswering},
};

// avrdude's line when it cannot open the port: "cannot open port <name>: <system error>". Only
// such a line speaks of the port; the same system error elsewhere is about something else.
const QString cannotOpenPort = QStringLiteral("cannot open port");

// What the operating system said on that line, in the order in which they are tried.
const std::pair<QString, FailureCause> portProblems[] = {
    {QStringLiteral("Permission denied"), FailureCause::PortPermissionDenied},
    {QStringLiteral("Device or resource busy"), FailureCause::PortBusy},
    {QStringLiteral("No such file or directory"), FailureCause::PortMissing},
};

// avrdude's verdict when the flash read back after the write differs from the image.
const QString verificationMismatch = QStringLiteral("verification mismatch");

// avrdude's line after each failed try to reach the device, before it gives up:
// "stk500_getsync() warning: attempt 3 of 10: not in sync: resp=0x00". The colon makes sure that
// a chunk cut inside the total is not read as a smaller one.
std::optional<SyncAttempt> lastSyncAttemptIn(const QString &text) {
    static const QRegularExpression attempt(QStringLiteral("attempt (\\d+) of (\\d+):"));
    std::optional<SyncAttempt> last;
    // Most chunks are progress marks; they need no pattern.
    if (!text.contains(QStringLiteral("attempt ")))
        return last;
    for (const QRegularExpressionMatch &match : attempt.globalMatch(text))
        last = SyncAttempt{match.captured(1).toInt(), match.captured(2).toInt()};
    return last;
}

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

FailureCause portProblemOn(QStringView line) {
    if (!line.contains(cannotOpenPort))
        return FailureCause::None;
    for (const auto &[phrase, cause] : portProblems) {
        if (line.contains(phrase))
            return cause;
    }
    return FailureCause::None;
}

FailureCause causeIn(const QString &log) {
    for (const QStringView line : QStringTokenizer(log, u'\n')) {
        if (const FailureCause cause = portProblemOn(line); cause != FailureCause::None)
            return cause;
    }
    if (log.contains(verificationMismatch))
        return FailureCause::VerificationMismatch;
    return FailureCause::None;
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
    const qsizetype lastWriting = progress.text.lastIndexOf(QStringLiteral("Writing"));
    progress.writingStarted = lastWriting >= 0;
    progress.readingStarted = progress.text.lastIndexOf(QStringLiteral("Reading")) > lastWriting;
    progress.progressMark = progress.text.contains(u'#');
    progress.syncAttempt = lastSyncAttemptIn(progress.text);
    return progress;
}

bool reportsLostConnection(const QString &log) {
    return std::any_of(
        std::begin(knownFailures), std::end(knownFailures), [&log](const auto &known) {
            return known.second == AvrdudeResult::UsbConnectionLost && log.contains(known.first);
        });
}

bool reportsFlashVerified(QStringView output) {
    return output.contains(QStringLiteral("bytes of flash verified"));
}

AvrdudeOutcome classifyAvrdudeRun(int exitCode, const QString &log) {
    AvrdudeOutcome outcome;
    outcome.result = resultOf(exitCode, log);
    if (outcome.result != AvrdudeResult::Succeeded)
        outcome.cause = causeIn(log);
    return outcome;
}

QString avrdudeVersionIn(const QString &log) {
    return avrdudeVersionLine.match(log).captured(1);
}

} // namespace pemora
