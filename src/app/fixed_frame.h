#pragma once

class QWidget;

namespace mirelith::app {

// Keeps the window in its one state, neither minimised nor maximised, where the title bar is Qt's
// own: under Wayland, Qt 6.4 draws it itself (the "bradient" decoration) with minimize and maximize
// buttons whatever the window flags say. A maximised window is put back at once (its size is fixed
// anyway); a minimised one is shown again, as xdg-shell has no way back from minimised and a
// compositor without a taskbar (weston) would lose it. Elsewhere the window manager draws the frame
// from the flags, and this does nothing.
// Call it once the native window exists (from the first showEvent).
void keepFrameFixed(QWidget& window);

} // namespace mirelith::app
