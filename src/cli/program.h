#pragma once

#include <functional>

class QCoreApplication;

namespace pemora::cli {

class UpdateRun;

// The terminal program once its application object exists: reads the command line, prints help,
// the version or a usage error, or runs the update; returns the exit status. The preparation, when
// given, sees the update before it starts (tests hold its write with it).
int runProgram(QCoreApplication &app, const std::function<void(UpdateRun &run)> &prepare = {});

} // namespace pemora::cli
