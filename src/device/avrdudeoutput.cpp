#include "avrdudeoutput.h"

#include "common/console.h"
#include "common/sharedvariables.h"
#include "wizard/mystatefulwidgetstate.h"

#include <optional>

namespace pemora {

namespace {

constexpr qsizetype longestDots = 5;

const QString failureTitle = QStringLiteral("ファームウェアの書き込みに失敗しました");
const QString startOverMessage = QStringLiteral("戻るボタンを押下しはじめからやり直してください。");

// A failure phrase of avrdude and what the writing page tells the user about it, in the order in
// which they are tried.
struct KnownFailure {
    QString phrase;
    QString message;
};

const QString lostUsbMessage = QStringLiteral(
    "デバイスとのUSB接続が失われました。戻るボタンを押下しはじめからやり直してください。");

const KnownFailure knownFailures[] = {
    // A USB serial port that vanishes fails reads with ENXIO on macOS and with EIO on Linux.
    {QStringLiteral("Device not configured"), lostUsbMessage},
    {QStringLiteral("Input/output error"), lostUsbMessage},
    {QStringLiteral("protocol expects sync byte 0x14 but got 0x6d"),
     QStringLiteral(
         "古いavrdudeのバージョンです。戻るボタンを押下しはじめからやり直してください。")},
    {QStringLiteral("programmer is not responding"),
     QStringLiteral("デバイスが応答しません。戻るボタンを押下しはじめからやり直してください。")},
};

// The message of the first outcome that fails the write, or none when the write succeeded.
std::optional<QString> failureMessage(int exitCode) {
    if (exitCode != 0)
        return startOverMessage;
    for (const KnownFailure &failure : knownFailures) {
        if (avrdudeLog.contains(failure.phrase))
            return failure.message;
    }
    // avrdude can report failed page writes and still exit with 0.
    if (avrdudeLog.contains(QStringLiteral("error")))
        return startOverMessage;
    return std::nullopt;
}

} // namespace

AvrdudeOutput::AvrdudeOutput(MyStatefulWidgetState &state) : m_state(state) {}

QString AvrdudeOutput::decode(const QByteArray &chunk) {
    QString text(chunk.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : chunk) {
        const auto value = static_cast<uchar>(byte);
        *out++ = value < 0x80 ? QChar(value) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}

void AvrdudeOutput::feed(const QByteArray &chunk) {
    const QString text = decode(chunk);
    m_state.setState([&] { avrdudeLog.append(text); });
    if (text.contains(QStringLiteral("Writing")))
        m_state.setState([this] { m_state.progressRatio = 0.5; });
    if (text.contains(u'#')) {
        m_dots.append(u'.');
        if (m_dots.size() > longestDots)
            m_dots = QStringLiteral(".");
        m_state.setState([this] {
            m_state.progressRatio += 0.01;
            m_state.writeMessage = QStringLiteral("ファームウェアを書き込んでいます") + m_dots;
        });
    }
}

void AvrdudeOutput::finish(int exitCode) {
    m_state.setState([&] {
        avrdudeReturnCode = QString::number(exitCode);
        avrdudeLog.append(QStringLiteral("\nReturn Code:") + avrdudeReturnCode);
        m_state.writeHeaderText = QStringLiteral("書き込み完了");
        m_state.writeMessage = QStringLiteral("ファームウェアの書き込みが正しく終了しました。");
        if (const auto message = failureMessage(exitCode)) {
            m_state.writeHeaderText = failureTitle;
            m_state.writeMessage = *message;
            m_state.backEnabled = true;
        } else {
            m_state.nextEnabled = true;
            debugLine(QStringLiteral("Upload firmware. Done."));
        }
    });
}

} // namespace pemora
