/*
 * Turns the argument list into options, an information request or the first problem met.
 * parseCommandLine walks the words from left to right, splits each option with splitOptionWord,
 * and either notes a switch or has setValue store a value. Switches are only gathered on the way
 * and judged after the walk, so a usage error anywhere outranks --help, and help outranks
 * --version.
 */
#include "options.h"

#include "wizard/wizardtexts.h"

#include <cmath>

namespace pemora::cli {

namespace {

// Seconds as a person writes them, fractions allowed; none when the text is no positive number.
std::optional<std::chrono::milliseconds> positiveSeconds(const QString &text) {
    bool number = false;
    const double seconds = text.toDouble(&number);
    if (!number || !std::isfinite(seconds) || seconds <= 0 || seconds > 24 * 3600)
        return std::nullopt;
    // "1.5" becomes 1500 ms.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// One argument that starts with a dash: "--port=PATH", "-yes", "--timeout".
struct OptionWord {
    QString written;
    QString name;
    std::optional<QString> attachedValue;
};

OptionWord splitOptionWord(const QString &argument) {
    // Only the first equals sign splits, so "--port=/dev/a=b" keeps "/dev/a=b" as its value.
    const qsizetype equals = argument.indexOf(u'=');
    OptionWord word;
    word.written = equals < 0 ? argument : argument.left(equals);
    // One dash or two: both spellings name the same option.
    word.name = word.written.mid(word.written.startsWith(QStringLiteral("--")) ? 2 : 1);
    // "--port=" attaches an empty value, which is not the same as none: the next argument is then
    // not taken in its place.
    if (equals >= 0)
        word.attachedValue = argument.mid(equals + 1);
    return word;
}

bool isSwitchName(const QString &name) {
    static const QStringList switches{QStringLiteral("yes"), QStringLiteral("verbose"),
                                      QStringLiteral("help"), QStringLiteral("version")};
    return switches.contains(name);
}

bool takesValue(const QString &name) {
    return name == QLatin1String("port") || name == QLatin1String("timeout");
}

// The value of --port or --timeout into the options; the problem's words when it is unusable.
std::optional<UsageProblem> setValue(Options &options, const QString &name,
                                     const std::optional<QString> &value) {
    if (name == QLatin1String("port")) {
        if (!value || value->isEmpty())
            return UsageProblem{texts::cliPortNeedsPath};
        options.port = *value;
        return std::nullopt;
    }
    if (!value)
        return UsageProblem{texts::cliTimeoutNeedsSeconds};
    // A repeated option overwrites the earlier value, here as with the port.
    options.timeout = positiveSeconds(*value);
    if (!options.timeout)
        return UsageProblem{texts::cliTimeoutNotSeconds.arg(*value)};
    return std::nullopt;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments) {
    Options options;
    QStringList switchesSet;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Nothing but options is accepted, so "--" may only come last; whatever follows it is
        // reported.
        if (argument == QLatin1String("--")) {
            if (i + 1 < arguments.size())
                return UsageProblem{texts::cliUnexpectedArgument.arg(arguments.at(i + 1))};
            break;
        }
        if (!argument.startsWith(u'-') || argument == QLatin1String("-"))
            return UsageProblem{texts::cliUnexpectedArgument.arg(argument)};
        const OptionWord word = splitOptionWord(argument);
        if (isSwitchName(word.name)) {
            // "--yes=no" is refused here, not taken as a plain "--yes".
            if (word.attachedValue)
                return UsageProblem{
                    texts::cliUnexpectedValue.arg(word.written, *word.attachedValue)};
            switchesSet.append(word.name);
        } else if (takesValue(word.name)) {
            std::optional<QString> value = word.attachedValue;
            // The next argument is consumed even when it starts with a dash: "--timeout -5" fails
            // as a bad number of seconds, not as an unknown option.
            if (!value && i + 1 < arguments.size())
                value = arguments.at(++i);
            if (const std::optional<UsageProblem> problem = setValue(options, word.name, value))
                return *problem;
        } else {
            return UsageProblem{texts::cliUnknownOption.arg(word.written)};
        }
    }
    if (switchesSet.contains(QLatin1String("help")))
        return InfoRequest::Help;
    if (switchesSet.contains(QLatin1String("version")))
        return InfoRequest::Version;
    options.yes = switchesSet.contains(QLatin1String("yes"));
    options.verbose = switchesSet.contains(QLatin1String("verbose"));
    return options;
}

} // namespace pemora::cli
