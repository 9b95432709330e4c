#include "app/startup.h"

#include <QApplication>
#include <QFont>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(14);
    QApplication::setFont(font);

    QMainWindow window;
    pemora::startUp(window);
    return QApplication::exec();
}
