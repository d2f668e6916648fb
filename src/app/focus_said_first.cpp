#include "app/focus_said_first.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>

namespace mirelith::app {

FocusSaidFirst::FocusSaidFirst(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

bool FocusSaidFirst::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && QAccessible::isActive()) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit != nullptr && edit->hasFocus()) {
            QAccessibleEvent focus(edit, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
    return false;
}

} // namespace mirelith::app
