#include "portaccessrequest.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace pemora {

namespace {

// pkexec's own exit statuses; any other is the helper's.
constexpr int dialogDismissed = 126;
constexpr int notAuthorized = 127;

// How often the wait looks again at a pkexec that could not start, which sends no "finished".
constexpr std::chrono::milliseconds startCheckInterval{250};

QString lastLine(const QByteArray &output) {
    const QStringList lines = QString::fromLocal8Bit(output).split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

PortAccessResult resultOf(const QProcess &pkexec, const QString &message) {
    if (pkexec.error() == QProcess::FailedToStart)
        return {PortAccessAnswer::PkexecMissing, 0, pkexec.errorString()};
    // Killed by a signal: the negative signal number, so that it can never read as granted.
    if (pkexec.exitStatus() == QProcess::CrashExit)
        return {PortAccessAnswer::HelperRefused, -pkexec.exitCode(), message};
    switch (const int status = pkexec.exitCode()) {
    case 0:
        return {PortAccessAnswer::Granted, status, message};
    case dialogDismissed:
        return {PortAccessAnswer::Cancelled, status, message};
    case notAuthorized:
        return {PortAccessAnswer::NotAuthorized, status, message};
    default:
        return {PortAccessAnswer::HelperRefused, status, message};
    }
}

} // namespace

PortPermission portPermission(const QString &port) {
    // AT_EACCESS: the effective ids, which are the ones open() would be judged by.
    if (::faccessat(AT_FDCWD, QFile::encodeName(port).constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return PortPermission::Usable;
    return errno == EACCES ? PortPermission::Denied : PortPermission::Unknown;
}

PortAccessRequest::PortAccessRequest()
    : m_pkexec(QStringLiteral("/usr/bin/pkexec")),
      m_helper(QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                               QStringLiteral(PEMORA_PORT_ACCESS_HELPER_FROM_BINDIR))) {}

void PortAccessRequest::setPrograms(const QString &pkexec, const QString &helper) {
    m_pkexec = pkexec;
    m_helper = helper;
}

QCoro::Task<PortAccessResult> PortAccessRequest::ask(QString port) const {
    if (!QFileInfo(m_pkexec).isExecutable())
        co_return PortAccessResult{PortAccessAnswer::PkexecMissing, 0, m_pkexec};
    // Everything the run needs lives in this frame, so that the request may go meanwhile.
    QProcess pkexec;
    pkexec.setProgram(m_pkexec);
    pkexec.setArguments({m_helper, port});
    // Without a terminal on standard input pkexec never asks for a password there: the desktop's
    // agent answers, or nobody does.
    pkexec.setStandardInputFile(QProcess::nullDevice());
    pkexec.setStandardOutputFile(QProcess::nullDevice());
    pkexec.start();
    // The user may take as long as they like over the dialog.
    while (pkexec.state() != QProcess::NotRunning)
        co_await qCoro(&pkexec, &QProcess::finished, startCheckInterval);
    co_return resultOf(pkexec, lastLine(pkexec.readAllStandardError()));
}

} // namespace pemora
