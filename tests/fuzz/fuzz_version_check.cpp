// Any asset name fed to the version check. The first input byte chooses how the rest becomes the
// name: even as UTF-8, odd as UTF-16 in the machine's byte order, which also reaches names that are
// not valid UTF-16 (lone surrogates).
//
// Besides never crashing, a version the check accepts must be a supported one, and the version it
// stores must be the one a plain scan of the name finds.

#include "payload/versioncheck.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

const QString untouched = QStringLiteral("<untouched>");

// Runs of exactly three or four ASCII digits with a character that is not one on each side, taken
// from left to right; the character that closes one run cannot open the next, and the last run
// found counts. Only for valid UTF-16, where a surrogate pair is one character.
std::optional<QString> versionByScan(const QString &name) {
    const QList<uint> characters = name.toUcs4();
    const auto isDigit = [](uint c) { return c >= '0' && c <= '9'; };
    std::optional<QString> found;
    qsizetype open = 0;
    while (open < characters.size()) {
        qsizetype close = open + 1;
        while (close < characters.size() && isDigit(characters[close]))
            ++close;
        const qsizetype digits = close - open - 1;
        if (!isDigit(characters[open]) && (digits == 3 || digits == 4) &&
            close < characters.size()) {
            QString run;
            for (qsizetype i = open + 1; i < close; ++i)
                run.append(QChar(characters[i]));
            found = run.left(1) + u'.' + run.mid(1, 1) + u'.' + run.mid(2);
            open = close + 1;
        } else {
            open = close > open + 1 ? close : open + 1;
        }
    }
    return found;
}

QString nameOf(const std::uint8_t *data, std::size_t size) {
    const char *text = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;
    if (data[0] % 2 == 0)
        return QString::fromUtf8(text, static_cast<qsizetype>(length));
    // Copied into aligned storage: the input bytes after the first are at an odd address.
    std::vector<char16_t> units(length / 2);
    if (!units.empty())
        std::memcpy(units.data(), text, units.size() * sizeof(char16_t));
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

[[noreturn]] void fail(const QString &name, const char *what, const QString &detail) {
    std::fprintf(stderr, "isUnsupportedFirmwareVersion(\"%s\"): %s: %s\n", qPrintable(name), what,
                 qPrintable(detail));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const QRegularExpression supported(QStringLiteral("^[0-9]\\.[0-9]\\.[0-9]{1,2}$"));
    if (size == 0)
        return 0;
    const QString name = nameOf(data, size);

    const bool unsupported = pemora::isUnsupportedFirmwareVersion(name);
    const QString stored = pemora::firmwareVersionIn(name).value_or(untouched);

    if (!unsupported && !supported.match(stored).hasMatch())
        fail(name, "accepted an unsupported version", stored);
    // Qt's regular expressions match nothing in a string that is not valid UTF-16.
    const std::optional<QString> scanned =
        name.isValidUtf16() ? versionByScan(name) : std::optional<QString>();
    if (stored != scanned.value_or(untouched))
        fail(name, "stored a version other than the scan's", stored);
    // Three or four digits always make a supported version: the check refuses exactly the names
    // without one.
    if (unsupported != !scanned.has_value())
        fail(name, unsupported ? "refused a version" : "accepted a name without a version", stored);
    return 0;
}
