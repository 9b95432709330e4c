#include "startup.h"

#include "appframe.h"
#include "common/console.h"
#include "common/error.h"
#include "common/sharedvariables.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMainWindow>

namespace pemora {

namespace {

void requestWindowGeometry(QMainWindow &window) {
    window.setWindowTitle(windowTitle);
    // The frame is given as the rectangle from (200, 100) to (1100, 850).
    window.setGeometry(QRect(QPoint(200, 100), QPoint(1100 - 1, 850 - 1)));
    window.setMinimumSize(900, 750);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

} // namespace

void applyApplicationLook() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(14);
    QApplication::setFont(font);
}

QString lookupTemporaryDirectory() {
    const QString path = QDir::tempPath();
    if (path.isEmpty() || !QFileInfo(path).isDir())
        throw Error(QStringLiteral("Unable to get temporary directory"));
    return path;
}

void startUp(QMainWindow &window) {
    requestWindowGeometry(window);
    try {
        tempDirPath = lookupTemporaryDirectory();
    } catch (...) {
        reportUncaughtError(std::current_exception());
        window.show();
        return;
    }
    window.setCentralWidget(new AppFrame(&window));
    window.show();
}

} // namespace pemora
