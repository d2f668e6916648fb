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
                QApplication::setActiveWindow(window);
            }
            return;
        }
    }
}

bool ActivationKeeper::eventFilter(QObject* watched, QEvent* event) {
    // A popup or a dialog that goes away is when the activation may have been dropped.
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
