/*
 * Talks to the X server through Qt's XCB connection. Atoms are looked up by name, the window
 * manager's supported list on the root window decides whether reserved strips work, and the window
 * type and strut properties are written on the widget's native window. The functions that write
 * flush at once, so the window manager sees the change without waiting for Qt to send it.
 */
#include "desktop/x11/X11AppBar.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
// Null on any platform but xcb, which turns every public function here into a no-op.
xcb_connection_t* Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// only_if_exists is 0, so the server creates an unknown name rather than reporting it.
// XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_window_t RootOf(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    return xcb_setup_roots_iterator(setup).data->root;
}
} // namespace

// Both atoms must be known and the root window's list readable; any failure gives false.
bool X11AppBarAvailable() {
    xcb_connection_t* c = Connection();
    if (!c)
        return false;
    const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
    const xcb_atom_t strut = Atom(c, "_NET_WM_STRUT_PARTIAL");
    if (supported == XCB_ATOM_NONE || strut == XCB_ATOM_NONE)
        return false;
    // The length argument counts 32-bit units, so at most 4096 atoms are read. The value length
    // comes back in bytes, hence the division.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, RootOf(c), supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (!reply)
        return false;
    bool found = false;
    const int n = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    for (int i = 0; i < n && !found; ++i)
        found = atoms[i] == strut;
    std::free(reply);
    return found;
}

void X11SetDockType(QWidget* window, bool blnDock) {
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return;
    const xcb_atom_t type = Atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t value = Atom(c, blnDock ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_UTILITY");
    // winId() gives the widget a native window if it has none yet. The property holds a single
    // 32-bit atom.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), type, XCB_ATOM_ATOM, 32, 1, &value);
    xcb_flush(c);
}

void X11SetStrut(QWidget* window, const AppBarStrut& strut) {
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return;
    const xcb_window_t w = xcb_window_t(window->winId());
    const xcb_atom_t partial = Atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = Atom(c, "_NET_WM_STRUT");
    bool empty = true;
    for (quint32 v : strut)
        empty = empty && v == 0;
    if (empty) {
        xcb_delete_property(c, w, partial);
        xcb_delete_property(c, w, plain);
    } else {
        // Both properties are written from one array of twelve: _NET_WM_STRUT_PARTIAL takes all of
        // it, _NET_WM_STRUT only its first four values.
        quint32 values[12];
        for (int i = 0; i < 12; ++i)
            values[i] = strut[size_t(i)];
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, partial, XCB_ATOM_CARDINAL, 32, 12, values);
        // Older window managers know only the four widths.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, plain, XCB_ATOM_CARDINAL, 32, 4, values);
    }
    xcb_flush(c);
}
