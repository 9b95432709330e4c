// The headers that the Qt Core layers, the terminal program and nearly every test read: parsed once
// per build instead of once per file. Only headers whose meaning is the same in every file that
// uses this one belong here: a header that branches on a macro one target defines and another
// does not would be made for the first and refused (-Winvalid-pch) by the second.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
