#include "options.h"

#include <QCommandLineParser>
#include <cmath>

namespace pemora::cli {

namespace {

const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
const QCommandLineOption yesOption(QStringLiteral("yes"));
const QCommandLineOption timeoutOption(QStringLiteral("timeout"), QString(),
                                       QStringLiteral("SECONDS"));
const QCommandLineOption verboseOption(QStringLiteral("verbose"));
const QCommandLineOption helpOption(QStringLiteral("help"));
const QCommandLineOption versionOption(QStringLiteral("version"));

// Seconds as a person writes them, fractions allowed; none when the text is no positive number.
std::optional<std::chrono::milliseconds> positiveSeconds(const QString &text) {
    bool number = false;
    const double seconds = text.toDouble(&number);
    if (!number || !std::isfinite(seconds) || seconds <= 0 || seconds > 24 * 3600)
        return std::nullopt;
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(
        {portOption, yesOption, timeoutOption, verboseOption, helpOption, versionOption});
    // The parser reads the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("pemora01-updater-cli")} + arguments))
        return UsageProblem{parser.errorText()};
    if (parser.isSet(helpOption))
        return InfoRequest::Help;
    if (parser.isSet(versionOption))
        return InfoRequest::Version;
    if (!parser.positionalArguments().isEmpty())
        return UsageProblem{QStringLiteral("unexpected argument '%1'")
                                .arg(parser.positionalArguments().constFirst())};
    Options options;
    options.yes = parser.isSet(yesOption);
    options.verbose = parser.isSet(verboseOption);
    if (parser.isSet(portOption)) {
        const QString port = parser.value(portOption);
        if (port.isEmpty())
            return UsageProblem{QStringLiteral("--port needs a path")};
        options.port = port;
    }
    if (parser.isSet(timeoutOption)) {
        options.timeout = positiveSeconds(parser.value(timeoutOption));
        if (!options.timeout)
            return UsageProblem{QStringLiteral("--timeout needs a positive number of seconds, not "
                                               "'%1'")
                                    .arg(parser.value(timeoutOption))};
    }
    return options;
}

} // namespace pemora::cli
