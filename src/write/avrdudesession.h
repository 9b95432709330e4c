#pragma once

#include "avrdude/avrdudeoutput.h"
#include "system/shellprocess.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

namespace pemora {

// One run of avrdude through the shell in its folder: starts it with its words, hands on every
// chunk of its error output as progress, and completes with its exit status once it has ended.
// It can be stopped meanwhile; destroying it ends an avrdude that still runs.
class AvrdudeSession : public QObject {
    Q_OBJECT

public:
    explicit AvrdudeSession(const QString &avrdudeFolder, QObject *parent = nullptr);

    // Runs avrdude with words (the program first) and completes with its exit status; one
    // stopped by a signal gives the negative signal number. Throws what the shell throws when
    // avrdude cannot be started or its output not be read.
    QCoro::Task<int> run(QStringList words);

    // Starts avrdude in a process group of its own (ShellProcess::setOwnProcessGroup).
    void setOwnProcessGroup() { m_shell.setOwnProcessGroup(); }

    // Ends the avrdude that runs, within the shell's bounds; whether it has ended.
    bool stop() { return m_shell.stop(); }

Q_SIGNALS:
    // A chunk of avrdude's error output, read.
    void progressed(const pemora::AvrdudeProgress &progress);

private:
    ShellProcess m_shell;
};

} // namespace pemora
