#pragma once

#include "windowfit.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QScreen;
class QWidget;
class QWindow;

namespace pemora {

// Keeps a window, its title bar and frame included, on the screen it is on: at start, once the
// window system has told the real frame, when the window moves to another screen and when that
// screen's work area or scale changes. On a screen with room the window keeps its place and size.
// A window dragged onto another screen is fitted once it has come to rest, not under the pointer.
class WindowFitter : public QObject {
    Q_OBJECT

public:
    // A frame as most desktops draw it, assumed until the window system tells the real one.
    static constexpr QMargins assumedFrame{4, 36, 4, 4};

    explicit WindowFitter(QWidget &window);

    // Sets the window's geometry and minimum size, fitted from the wanted geometry.
    void fit(const QRect &wanted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refit();
    void watch(QWindow *handle);
    void follow(QScreen *screen);
    QMargins frame() const;
    void apply(const WindowFit &fit);

    QWidget &m_window;
    QPointer<QWindow> m_handle;
    QPointer<QScreen> m_screen;
    // Runs out once a window that came onto another screen has not moved for a moment.
    QTimer m_rest;
    // The frame the last fit counted with; a different one told later calls for a new fit.
    QMargins m_frameFitted;
};

} // namespace pemora
