#include "app/taskbar_hint.h"

#include <QGuiApplication>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <xcb/xcb.h>

namespace mirelith::app {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// A property's bytes, empty where it is unset or of another type.
std::string property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    constexpr std::uint32_t kMaxWords = 64;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, kMaxWords), nullptr);
    std::string value;
    if (reply != nullptr && reply->type == type) {
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
}

xcb_window_t windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    const std::string value = property(connection, window, name, XCB_ATOM_WINDOW);
    xcb_window_t id = XCB_WINDOW_NONE;
    if (value.size() >= sizeof id) {
        std::memcpy(&id, value.data(), sizeof id);
    }
    return id;
}

// The name the running window manager gives itself; empty where none says it runs.
std::string managerName(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t name = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    if (check == XCB_ATOM_NONE || name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        return {};
    }
    const xcb_window_t child = windowProperty(connection, root, check);
    // A manager that has gone leaves the root's property behind but not its own window's.
    if (child == XCB_WINDOW_NONE || windowProperty(connection, child, check) != child) {
        return {};
    }
    return property(connection, child, name, utf8);
}

// xfwm4, metacity and marco (which calls itself "Metacity (Marco)") leave a window that skips the
// taskbar out of Alt+Tab too: once another window covers it, nothing but moving that window brings
// it back. There it has to be in the taskbar. openbox, fluxbox and icewm keep the two apart.
bool altTabSkipsWhatTaskbarSkips(std::string_view manager) {
    constexpr std::array<std::string_view, 2> kManagers{"Xfwm4", "Metacity"};
    for (std::string_view known : kManagers) {
        if (manager.substr(0, known.size()) == known) {
            return true;
        }
    }
    return false;
}

} // namespace

void keepOutOfTaskbar(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t type = atom(connection, "_NET_WM_WINDOW_TYPE");
    const std::array<xcb_atom_t, 2> types{atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG"),
                                          atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL")};
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE || type == XCB_ATOM_NONE || types[0] == XCB_ATOM_NONE ||
        types[1] == XCB_ATOM_NONE) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Not mapped yet, so the properties are the client's to set, and the window manager reads
    // them as it takes the window on. Qt adds its own states to these when it maps the window.
    if (!altTabSkipsWhatTaskbarSkips(managerName(connection, root))) {
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    }
    // A manager that knows no dialog type falls back to the normal one.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(types.size()), types.data());
    xcb_flush(connection);
}

} // namespace mirelith::app
