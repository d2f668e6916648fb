// The window's close box ends the program while the box about files refused on the command line
// is up: the box holds nothing modal, so the window manager's close reaches the window. Run
// through with_openbox.sh.
#include "app/command_line.h"
#include "app/frm_mirelith.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = x11Connection();
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

xcb_window_t rootWindow() {
    return xcb_setup_roots_iterator(xcb_get_setup(x11Connection())).data->root;
}

bool managerIsUp() {
    xcb_connection_t* c = x11Connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool up = reply != nullptr && xcb_get_property_value_length(reply) >= 4;
    std::free(reply);
    return up;
}

// What a click on the window's close box does: the manager is asked to close it, and asks the
// window in turn.
void askManagerToClose(const QWidget& window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = atom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // from a pager or the like, as a close box's click counts
    xcb_send_event(x11Connection(), 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(x11Connection());
}

QMessageBox* visibleBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

class CloseBoxTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (x11Connection() == nullptr) {
            QSKIP("needs the xcb platform and a window manager (run through with_openbox.sh)");
        }
        QVERIFY2(QTest::qWaitFor(managerIsUp, 20000), "no window manager came up");
    }

    void closeBoxEndsTheProgramWhileTheBoxIsUp() {
        mirelith::app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const std::vector<mirelith::app::FileToOpen> files =
            mirelith::app::parseCommandLine({"mirelith", "/nonexistent/a.txt", "/nonexistent/b.bmp"}).files;
        // As the program starts: the files are opened from the event loop, once the window is up.
        QTimer::singleShot(0, &window, [&] { window.openFiles(files); });
        QString boxText;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QMessageBox* box = visibleBox();
            if (boxText.isEmpty() && box != nullptr && QTest::qWaitForWindowExposed(box)) {
                boxText = box->text();
                askManagerToClose(window);
            }
        });
        watch.start(20);
        // Should the close not get through, this ends the wait with 99.
        QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });

        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(boxText.startsWith(QStringLiteral("2 files could not be opened:")));
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(CloseBoxTest)
#include "close_box_x11.moc"
