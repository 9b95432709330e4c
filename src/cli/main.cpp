#include "cli/exitstatus.h"
#include "cli/options.h"
#include "cli/terminalout.h"
#include "cli/updaterun.h"
#include "common/console.h"
#include "common/programversion.h"
#include "common/sharedvariables.h"
#include "wizard/wizardtexts.h"

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace pemora;

namespace {

const QString programFileName = QStringLiteral("pemora01-updater-cli");

int runUpdate(const cli::Options &options) {
    cli::TerminalOut out(stdout, ::isatty(STDOUT_FILENO));
    setDebugLinesShown(options.verbose);
    tempDirPath = QDir::tempPath();
    cli::UpdateRun run(options, out);
    QObject::connect(&run, &cli::UpdateRun::done, &QCoreApplication::exit);
    QMetaObject::invokeMethod(&run, &cli::UpdateRun::start, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[]) {
    // A terminal or pipe that goes away (a dropped SSH connection) must not end a write that is
    // under way: writing to it fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const cli::ParsedCommandLine parsed = cli::parseCommandLine(app.arguments().mid(1));
    if (const auto *problem = std::get_if<cli::UsageProblem>(&parsed)) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(texts::cliUsageError.arg(problem->reason, programFileName)));
        return cli::UsageError;
    }
    if (const auto *request = std::get_if<cli::InfoRequest>(&parsed)) {
        const QString text = *request == cli::InfoRequest::Help
                                 ? texts::cliHelp.arg(programFileName)
                                 : programName + u' ' + programVersion + u'\n';
        std::fputs(text.toUtf8().constData(), stdout);
        return cli::Written;
    }
    return runUpdate(std::get<cli::Options>(parsed));
}
