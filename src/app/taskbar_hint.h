#pragma once

class QWidget;

namespace mirelith::app {

// Asks an X11 window manager to leave the window out of the taskbar (_NET_WM_STATE_SKIP_TASKBAR).
// Qt has no flag for it short of Qt::Tool, which also changes focus and closing; elsewhere this
// does nothing. Call it once the window is shown.
void keepOutOfTaskbar(QWidget& window);

} // namespace mirelith::app
