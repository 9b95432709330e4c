#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <exception>

namespace pemora {

// Copies the asset "assets/" + source byte for byte to target under the work directory, creating
// missing directories; an existing file keeps its permissions. Completes with the written path.
// A missing or empty asset fails before anything is created.
QCoro::Task<QString> saveFileFromAssets(const QString &source, const QString &target);

// Stages avrdude, the encrypted firmware and the encrypted avrdude configuration, in this order,
// into the work directory's "avrdude" folder; the first failure ends it.
QCoro::Task<> stageAssets();

// The staging runs of the program: started without waiting for them, and waited for by the write,
// which needs the staged files complete. It counts the runs in progress and keeps how the last one
// ended, so that a write can say why staging failed (a full disk, say) instead of reporting the
// file it then misses.
class Staging : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Stages the avrdude program and the encrypted payloads into the work directory.
    QCoro::Task<> stageFiles() { return run(stageAssets()); }

    // Runs a staging task as one of the runs; tests hold a run open with a task of their own.
    QCoro::Task<> run(QCoro::Task<> staging);

    // Completes once no run is in progress, at once when none runs. Throws the error of the last
    // run when it failed.
    QCoro::Task<> settled();

Q_SIGNALS:
    void idle();

private:
    int m_runs = 0;
    std::exception_ptr m_failure;
};

} // namespace pemora
