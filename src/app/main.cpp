#include "app/mainwindow.h"
#include "app/startup.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Lets the desktop match the window to the launcher entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral(PEMORA_APP_ID));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(14);
    QApplication::setFont(font);

    pemora::MainWindow window;
    pemora::startUp(window);
    return QApplication::exec();
}
