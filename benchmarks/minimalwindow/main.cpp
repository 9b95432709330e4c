// The least Qt Widgets program that opens a window like the updater's: the same title and size,
// and one Japanese sentence. Start-up figures of the updater are measured against this one, so
// its source stays as it is.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pemora01 Update App ver.1.2.00"));
    window.setGeometry(200, 100, 900, 750);
    window.setCentralWidget(
        new QLabel(QStringLiteral("手順に従って進めてください。"), &window));
    window.show();
    return QApplication::exec();
}
