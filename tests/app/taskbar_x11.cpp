// Under X11 the window asks to stay out of the taskbar. Run under xvfb-run.
#include "app/frm_mirelith.h"
#include "scripted_dialogs.h"

#include <QGuiApplication>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    // The atom is copied out before the reply is freed; a failed request gives a null reply and so
    // no atom.
    const xcb_atom_t value = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

} // namespace

class TaskbarTest : public QObject {
    Q_OBJECT
private slots:
    void windowAsksToSkipTheTaskbar() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr) {
            QSKIP("needs the xcb platform (run under xvfb-run)");
        }
        // Declared before the window, which gets a pointer to it, so that it is destroyed after
        // the window.
        mirelith::testing::ScriptedDialogs dialogs;
        mirelith::app::FrmMirelith window(&dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        xcb_connection_t* c = x11->connection();
        const xcb_atom_t state = atom(c, "_NET_WM_STATE");
        const xcb_atom_t skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), state, XCB_ATOM_ATOM, 0, 32), nullptr);
        QVERIFY(reply != nullptr);
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four: 8 bytes are two atoms. A missing property
        // gives length 0, so found stays false.
        const int count = xcb_get_property_value_length(reply) / 4;
        bool found = false;
        for (int i = 0; i < count; ++i) {
            found = found || atoms[i] == skip;
        }
        // atoms points into the reply, so the reply can be freed only after the loop, yet before
        // the check, which returns from the test when it fails.
        std::free(reply);
        QVERIFY(found);
        // Still an ordinary window: closing it must end the program, which Qt::Tool would change.
        QVERIFY(window.windowType() != Qt::Tool);
    }
};

QTEST_MAIN(TaskbarTest)
#include "taskbar_x11.moc"
