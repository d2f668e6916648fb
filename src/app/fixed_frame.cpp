#include "app/fixed_frame.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace mirelith::app {

void keepFrameFixed(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    // The buttons set the state on the QWindow, and the compositor's answer comes later: each
    // change is undone after it, on the QWindow too, as the widget may not have heard of it yet.
    QObject::connect(handle, &QWindow::windowStateChanged, &window, [&window, handle](Qt::WindowState state) {
        if (state == Qt::WindowMinimized) {
            QTimer::singleShot(0, &window, [&window] {
                window.hide();
                window.show();
            });
        } else if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen) {
            QTimer::singleShot(0, &window, [handle] { handle->setWindowStates(Qt::WindowNoState); });
        }
    });
}

} // namespace mirelith::app
