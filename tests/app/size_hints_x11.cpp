// Under a window manager the window gets the size it asks for, in device pixels, at the scale in
// QT_SCALE_FACTOR: the size hints Qt sets, and the window's own size. Run through with_openbox.sh.
#include "app/frm_mirelith.h"
#include "scripted_dialogs.h"

#include <QGuiApplication>
#include <QTest>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// WM_NORMAL_HINTS as ICCCM lays it out: flags, then x, y, width, height (unused), the minimum,
// the maximum, the increment, two aspect ratios, the base and the gravity.
struct SizeHints {
    std::uint32_t flags = 0;
    QSize minimum, maximum, increment, base;
};
constexpr std::uint32_t kMinSize = 16, kMaxSize = 32, kResizeInc = 64, kBaseSize = 256;

SizeHints readSizeHints(xcb_window_t window) {
    xcb_connection_t* c = x11Connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr);
    SizeHints hints;
    if (reply != nullptr && xcb_get_property_value_length(reply) >= 18 * 4) {
        std::array<std::int32_t, 18> v{};
        std::memcpy(v.data(), xcb_get_property_value(reply), sizeof(v));
        hints.flags = static_cast<std::uint32_t>(v[0]);
        hints.minimum = QSize(v[5], v[6]);
        hints.maximum = QSize(v[7], v[8]);
        hints.increment = QSize(v[9], v[10]);
        hints.base = QSize(v[15], v[16]);
    }
    std::free(reply);
    return hints;
}

QSize windowSize(xcb_window_t window) {
    xcb_connection_t* c = x11Connection();
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const QSize size = reply != nullptr ? QSize(reply->width, reply->height) : QSize();
    std::free(reply);
    return size;
}

} // namespace

class SizeHintsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (x11Connection() == nullptr) {
            QSKIP("needs the xcb platform and a window manager (run through with_openbox.sh)");
        }
    }

    void windowGetsTheSizeItAsksFor() {
        mirelith::testing::ScriptedDialogs dialogs;
        mirelith::app::FrmMirelith window(&dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto id = static_cast<xcb_window_t>(window.winId());
        const SizeHints hints = readSizeHints(id);
        QVERIFY(hints.flags & kMinSize);
        QVERIFY(hints.flags & kMaxSize);
        QCOMPARE(hints.minimum, hints.maximum);
        // The manager has placed and sized the window by the time it is exposed.
        QTRY_COMPARE(windowSize(id), hints.minimum);
        if (hints.flags & kResizeInc) {
            // A fixed size the manager reaches in steps from the base (or from the minimum).
            const QSize base = (hints.flags & kBaseSize) ? hints.base : hints.minimum;
            QVERIFY(hints.increment.width() > 0 && hints.increment.height() > 0);
            QCOMPARE((hints.minimum.width() - base.width()) % hints.increment.width(), 0);
            QCOMPARE((hints.minimum.height() - base.height()) % hints.increment.height(), 0);
        }
        // In logical pixels the window is the size its layout fixed.
        QCOMPARE(window.size(), window.minimumSize());
    }
};

QTEST_MAIN(SizeHintsTest)
#include "size_hints_x11.moc"
