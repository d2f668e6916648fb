#include "app/focus_said_first.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace mirelith::app {

FocusSaidFirst::FocusSaidFirst(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

bool FocusSaidFirst::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn || !QAccessible::isActive()) {
        return false;
    }
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // The reasons for which a line edit selects its text on its own.
    if (edit == nullptr || !edit->inputMask().isEmpty() || edit->hasSelectedText() ||
        (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)) {
        return false;
    }
    // The field takes the focus as for any other reason; Qt tells the focus once this returns,
    // and the selection follows it.
    QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(edit, &plain);
    QMetaObject::invokeMethod(
        edit,
        [field = QPointer<QLineEdit>(edit)] {
            if (field && field->hasFocus() && !field->hasSelectedText()) {
                field->selectAll();
            }
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace mirelith::app
