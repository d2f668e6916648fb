#include "app/activation_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace mirelith::app {

ActivationKeeper::ActivationKeeper(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ActivationKeeper::catchUpSoon);
}

void ActivationKeeper::catchUp() {
    if (QApplication::activePopupWidget() != nullptr) {
        return;
    }
    const QWindow* focused = QGuiApplication::focusWindow();
    if (focused == nullptr) {
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowHandle() == focused) {
            if (QApplication::activeWindow() != window && window->isVisible()) {
                // Qt's own state, as the window system has already given the focus; asking the
                // window manager again would change nothing. Deprecated from Qt 6.5 on, with no
                // public replacement that does this.
                QT_WARNING_PUSH
                QT_WARNING_DISABLE_DEPRECATED
                QApplication::setActiveWindow(window);
                QT_WARNING_POP
            }
            return;
        }
    }
}

bool ActivationKeeper::eventFilter(QObject* watched, QEvent* event) {
    // The focus may come to the window while the popup is still open, the popup going only after
    // the catch-up that the focus change queued has found it open: its going is caught too.
    if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        catchUpSoon();
    }
    return false;
}

void ActivationKeeper::catchUpSoon() {
    // After Qt has finished with the hide or the focus change that asked for it.
    if (queued_) {
        return;
    }
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        catchUp();
    });
}

} // namespace mirelith::app
