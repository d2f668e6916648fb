/*
 * Pushes cursors onto Qt's application-wide override stack and pops them on destruction, so
 * overlapping objects must end in reverse order.
 */
#include "app/wait_cursor.h"

#include <QApplication>

namespace mirelith::app {

WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

ArrowWhileAsking::ArrowWhileAsking() {
    if (QApplication::overrideCursor() != nullptr) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        pushed_ = true;
    }
}

ArrowWhileAsking::~ArrowWhileAsking() {
    // With nothing pushed, a pop here could remove another holder's cursor.
    if (pushed_) {
        QApplication::restoreOverrideCursor();
    }
}

} // namespace mirelith::app
