#pragma once

class QWidget;

namespace mirelith::app {

// Asks an X11 window manager to leave the window out of the taskbar (_NET_WM_STATE_SKIP_TASKBAR)
// and calls it a dialog (_NET_WM_WINDOW_TYPE_DIALOG), as its fixed dialog frame is: openbox, for
// one, never hands the focus to a normal window that skips the taskbar, neither when it opens nor
// when a dialog of it closes. Qt has no flag for either short of Qt::Tool or Qt::Dialog, which also
// change focus, closing and stacking. Under a manager that leaves such a window out of Alt+Tab as
// well (xfwm4, metacity, marco: read from the running manager's name) the window stays in the
// taskbar, or a window over it would hide it for good. Elsewhere this does nothing.
// Call it once the native window exists and before it is mapped (from the first showEvent), and
// change no window flag after it: Qt would set the window type again.
void keepOutOfTaskbar(QWidget& window);

} // namespace mirelith::app
