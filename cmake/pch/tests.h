// The headers of the tests and their fixtures: the widgets' and what the tests set up with.
// Qt Test itself stays out: its headers branch on QT_WIDGETS_LIB and on the test's own folders
// (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR), which differ from one test to the next, so that a
// header made with them would be refused by every test but one. Each test reads <QTest> itself,
// on top of the Qt headers found here.
#pragma once

#include "widgets.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <csignal>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
