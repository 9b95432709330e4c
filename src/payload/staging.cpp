/*
 * Copies embedded assets into the work directory and keeps track of the runs that do so.
 * stageAssets() secures the directory and then writes one file after another, with a failure
 * travelling as an exception through the awaited tasks. Staging::run() counts such a task in
 * m_runs and keeps its error in m_failure; settled() waits for idle() until the count is zero and
 * then rethrows that error.
 */
#include "staging.h"

#include "assetnames.h"
#include "common/console.h"
#include "common/error.h"
#include "common/sharedvariables.h"
#include "common/wholefile.h"
#include "privateworkdirectory.h"
#include "workdirectory.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace pemora {

namespace {

#ifdef Q_OS_MACOS
const QString avrdudeExecutableAsset = QStringLiteral("avrdude/macOS/avrdude");
#else
const QString avrdudeExecutableAsset = QStringLiteral("avrdude/linux/avrdude");
#endif

QByteArray readAsset(const QString &key) {
    QFile asset(QStringLiteral(":/") + key);
    // An asset that cannot be opened ends as empty bytes too, so one test covers both failures.
    const QByteArray bytes = asset.open(QIODevice::ReadOnly) ? asset.readAll() : QByteArray();
    if (bytes.isEmpty()) {
        throw Error(QStringLiteral("Unable to load asset: \"%1\". The asset does not exist or has "
                                   "empty data.")
                        .arg(key));
    }
    return bytes;
}

} // namespace

QCoro::Task<QString> saveFileFromAssets(const QString &source, const QString &target) {
    const QString targetPath = workDirectory() + target;
    debugLine(QStringLiteral("Movefile from assets/") + source + QStringLiteral(" to ") +
              targetPath);
    const QByteArray bytes = readAsset(QStringLiteral("assets/") + source);
    const QString directory = QFileInfo(targetPath).path();
    if (!QDir().mkpath(directory)) {
        throw Error(QStringLiteral("Cannot create the directory %1").arg(directory));
    }
    writeWholeFile(targetPath, bytes);
    co_return targetPath;
}

QCoro::Task<> stageAssets() {
    securePrivateWorkDirectory();
    if (const WorkDirectoryChoice choice = currentWorkDirectory();
        choice.movedOutOfTemporaryDirectory)
        debugLine(QStringLiteral("The temporary directory %1 does not allow running programs; "
                                 "working in %2 instead.")
                      .arg(tempDirPath, choice.path));
    co_await saveFileFromAssets(avrdudeExecutableAsset, QStringLiteral("avrdude/avrdude"));
    const QString firmware = QStringLiteral("avrdude/") + firmwareAssetName;
    co_await saveFileFromAssets(firmware, firmware);
    const QString configuration = QStringLiteral("avrdude/") + avrdudeConfAssetName;
    co_await saveFileFromAssets(configuration, configuration);
}

} // namespace pemora

namespace pemora {

QCoro::Task<> Staging::run(QCoro::Task<> staging) {
    ++m_runs;
    m_failure = nullptr;
    // Lowers the count on success and on failure alike. It runs after the catch block has stored
    // m_failure, so a waiter woken by idle() finds the error. With two runs open, the first to end
    // takes the count from 2 to 1 and stays silent.
    const auto finished = qScopeGuard([this] {
        if (--m_runs == 0)
            Q_EMIT idle();
    });
    try {
        co_await staging;
    } catch (...) {
        m_failure = std::current_exception();
        throw;
    }
}

QCoro::Task<> Staging::settled() {
    // Tested again after each idle(), since another run may have started before this coroutine
    // resumes.
    while (m_runs > 0)
        co_await qCoro(this, &Staging::idle);
    // The error is kept, so later calls throw it again until a new run clears it.
    if (m_failure)
        std::rethrow_exception(m_failure);
}

} // namespace pemora
