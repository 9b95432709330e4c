#include "cli/program.h"

#include <QCoreApplication>
#include <csignal>

int main(int argc, char *argv[]) {
    // A terminal or pipe that goes away (a dropped SSH connection) must not end a write that is
    // under way: writing to it fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    return pemora::cli::runProgram(app);
}
