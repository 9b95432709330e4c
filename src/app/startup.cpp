#include "startup.h"

#include "appframe.h"
#include "common/console.h"
#include "common/error.h"
#include "common/programversion.h"
#include "common/sharedvariables.h"
#include "widgets/picturearea.h"
#include "windowfitter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMainWindow>
#include <QTimer>

namespace pemora {

namespace {

// The icon in the sizes window systems and task bars ask for, each drawn for its size, so that
// none is a blurred enlargement of a smaller one. None larger: X11 was never handed the larger
// one the window's icon property could hold, and desktops take their large icons from the
// launcher entry's.
QIcon programIcon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 96, 128})
        icon.addPixmap(pictureAt(QStringLiteral(":/assets/icons/pemora_icon-%1.png").arg(side),
                                 QSize(side, side), 1.0));
    return icon;
}

// Gives the program its icon once the window has first been painted: handing the window system
// the icon in all its sizes would otherwise hold up the window's appearing by a good part of the
// start. It watches the whole application, as the window's content, not the window, is painted.
class IconAfterFirstPaint : public QObject {
public:
    explicit IconAfterFirstPaint(QWidget &window) : QObject(&window), m_window(window) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == &m_window) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                QApplication::setWindowIcon(programIcon());
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &m_window;
};

void requestWindowGeometry(QMainWindow &window) {
    window.setWindowTitle(windowTitle());
    // The preferred geometry and minimum size where the screen has room for them; on a smaller
    // screen as much as it holds, so that the buttons under the page stay within reach.
    (new WindowFitter(window))->fit(preferredWindowGeometry);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

} // namespace

QString windowTitle() {
    return programName + QStringLiteral(" ver.") + programVersion;
}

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
    new IconAfterFirstPaint(window);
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
