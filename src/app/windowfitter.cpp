#include "windowfitter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace pemora {

namespace {

bool windowSystemTellsWorkArea() {
    // Wayland compositors keep their panels and the placing of windows to themselves.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// How long a window dragged onto another screen has to stay put to be fitted to it.
constexpr int restMs = 300;

} // namespace

WindowFitter::WindowFitter(QWidget &window) : QObject(&window), m_window(window) {
    m_rest.setSingleShot(true);
    m_rest.setInterval(restMs);
    connect(&m_rest, &QTimer::timeout, this, &WindowFitter::refit);
    window.installEventFilter(this);
}

void WindowFitter::fit(const QRect &wanted) {
    QScreen *screen = m_handle ? m_handle->screen() : QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = m_window.screen();
    m_frameFitted = frame();
    apply(fitWindow(usableArea(screen->availableGeometry(), windowSystemTellsWorkArea()),
                    m_frameFitted, wanted));
}

void WindowFitter::refit() {
    fit(m_window.geometry());
}

bool WindowFitter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &m_window && event->type() == QEvent::Show)
        watch(m_window.windowHandle());
    else if (watched == &m_window && event->type() == QEvent::Move && m_rest.isActive())
        m_rest.start();
    // The window system tells the frame once it has framed the window, before showing it.
    else if (watched == m_handle && event->type() == QEvent::Expose && frame() != m_frameFitted)
        refit();
    return QObject::eventFilter(watched, event);
}

void WindowFitter::watch(QWindow *handle) {
    if (!handle || handle == m_handle)
        return;
    m_handle = handle;
    handle->installEventFilter(this);
    connect(handle, &QWindow::screenChanged, this, [this](QScreen *screen) {
        follow(screen);
        m_rest.start();
    });
    follow(handle->screen());
}

void WindowFitter::follow(QScreen *screen) {
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (!screen)
        return;
    connect(screen, &QScreen::availableGeometryChanged, this, &WindowFitter::refit);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &WindowFitter::refit);
}

QMargins WindowFitter::frame() const {
    const QMargins told = m_handle ? m_handle->frameMargins() : QMargins();
    return told.isNull() ? assumedFrame : told;
}

void WindowFitter::apply(const WindowFit &fit) {
    // A lower minimum goes first, or the old one would hold the window at its old size.
    m_window.setMinimumSize(fit.minimumSize.boundedTo(m_window.minimumSize()));
    const bool sizedByWindowSystem =
        m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!sizedByWindowSystem && m_window.geometry() != fit.geometry)
        m_window.setGeometry(fit.geometry);
    m_window.setMinimumSize(fit.minimumSize);
}

} // namespace pemora
