#include "app/mainwindow.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Lets the desktop match the window to the launcher entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral(PEMORA_APP_ID));
    pemora::applyApplicationLook();

    pemora::MainWindow window;
    pemora::startUp(window);
    return QApplication::exec();
}
