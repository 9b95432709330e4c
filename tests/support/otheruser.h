#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>
#include <sys/stat.h>
#include <utility>

// For tests that run a copy of themselves as another user (setpriv, as root): the copies that
// user runs and reads, and the environment it gets.
namespace pemora::test {

// A copy in folder of one of the suite's files that the user's side runs or loads, readable by
// all; empty when it cannot be made. The build may lie where the user cannot enter (a checkout
// under /root, say), so the user's side uses copies alone.
inline QString copyForTheUser(const QString &file, const QString &folder) {
    const QString copy = folder + u'/' + QFileInfo(file).fileName();
    if (!QFile::copy(file, copy) ||
        !QFile::setPermissions(copy,
                               QFile::permissions(copy) | QFile::ReadGroup | QFile::ReadOther))
        return {};
    return copy;
}

// An option list ("offscreen:configfile=FILE", "suppressions=FILE:...") with the file that option
// names copied to folder: the program and the sanitizers read these files as the user.
inline QString withFileCopiedForTheUser(const QString &options, const QString &option,
                                        const QString &folder) {
    const qsizetype at = options.indexOf(option);
    if (at < 0)
        return options;
    const qsizetype start = at + option.size();
    const qsizetype end = options.indexOf(u':', start);
    const qsizetype length = end < 0 ? options.size() - start : end - start;
    return QString(options).replace(start, length,
                                    copyForTheUser(options.mid(start, length), folder));
}

// This process's environment for the user's side: the files that the offscreen platform and
// LeakSanitizer are told to read copied into folder, and nothing preloaded.
inline QProcessEnvironment environmentForTheUser(const QString &folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[variable, option] :
         {std::pair{"QT_QPA_PLATFORM", ":configfile="}, std::pair{"LSAN_OPTIONS", "suppressions="}})
        if (environment.contains(QString::fromLatin1(variable)))
            environment.insert(
                QString::fromLatin1(variable),
                withFileCopiedForTheUser(environment.value(QString::fromLatin1(variable)),
                                         QString::fromLatin1(option), folder));
    environment.remove(QStringLiteral("LD_PRELOAD"));
    return environment;
}

// The first folder on the way to path that other users may not pass through; empty when none.
inline QString firstFolderClosedToOthers(const QString &path) {
    for (QString folder = path; !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0 ||
            (status.st_mode & S_IXOTH) == 0)
            return folder;
        if (folder == QStringLiteral("/"))
            break;
    }
    return {};
}

// How the user's side ran: whether it ended within its bound (it is killed otherwise), and all it
// wrote.
struct UserSideRun {
    bool ended = false;
    QString output;
};

inline UserSideRun waitForTheUserSide(QProcess &process, int boundMs) {
    UserSideRun run;
    run.ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, boundMs);
    if (!run.ended) {
        process.kill();
        process.waitForFinished();
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

inline bool openToAll(const QString &path) {
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}

} // namespace pemora::test
