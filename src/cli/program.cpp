/*
 * Carries the terminal program from its arguments to its exit status. runProgram answers usage
 * errors on stderr and information requests on stdout without entering the event loop. Only parsed
 * options reach runUpdate, which sets the shared state, builds the run and stays in the loop until
 * the run's done signal supplies the status.
 */
#include "program.h"

#include "common/console.h"
#include "common/programversion.h"
#include "common/sharedvariables.h"
#include "exitstatus.h"
#include "options.h"
#include "terminalout.h"
#include "updaterun.h"
#include "wizard/wizardtexts.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <unistd.h>

namespace pemora::cli {

namespace {

const QString programFileName = QStringLiteral("pemora01-updater-cli");

int runUpdate(const Options &options, const std::function<void(UpdateRun &run)> &prepare) {
    TerminalOut out(stdout, ::isatty(STDOUT_FILENO));
    setDebugLinesShown(options.verbose);
    tempDirPath = QDir::tempPath();
    // Declared after the output, the run is destroyed before it.
    UpdateRun run(options, out);
    if (prepare)
        prepare(run);
    QObject::connect(&run, &UpdateRun::done, &QCoreApplication::exit);
    // QCoreApplication::exit has no effect before exec has begun. Queued, the start waits for the
    // loop, so even a run that is done at once can end it.
    QMetaObject::invokeMethod(&run, &UpdateRun::start, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

} // namespace

int runProgram(QCoreApplication &app, const std::function<void(UpdateRun &run)> &prepare) {
    const ParsedCommandLine parsed = parseCommandLine(app.arguments().mid(1));
    if (const auto *problem = std::get_if<UsageProblem>(&parsed)) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(texts::cliUsageError.arg(problem->reason, programFileName)));
        return UsageError;
    }
    if (const auto *request = std::get_if<InfoRequest>(&parsed)) {
        const QString text = *request == InfoRequest::Help
                                 ? texts::cliHelp.arg(programFileName)
                                 : programName + u' ' + programVersion + u'\n';
        std::fputs(text.toUtf8().constData(), stdout);
        return Written;
    }
    return runUpdate(std::get<Options>(parsed), prepare);
}

} // namespace pemora::cli
