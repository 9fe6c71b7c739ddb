// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "wmhints.h"

#include "display.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

namespace {
xcb_atom_t atom(xcb_connection_t *c, const char *name) { return internAtom(c, name); }

xcb_window_t rootOf(xcb_connection_t *c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Whether the window's list of atoms (the property) holds the atom; none
// when the property cannot be read.
std::optional<bool> listHolds(xcb_connection_t *c, xcb_window_t w, xcb_atom_t list, xcb_atom_t what)
{
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, list, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (!r)
        return std::nullopt;
    bool found = false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
    for (int i = 0, n = xcb_get_property_value_length(r) / 4; i < n && !found; ++i)
        found = atoms[i] == what;
    std::free(r);
    return found;
}

// Whether the running window manager lists the atom among what it supports.
bool supported(xcb_connection_t *c, xcb_atom_t what)
{
    return listHolds(c, rootOf(c), atom(c, "_NET_SUPPORTED"), what).value_or(false);
}

// A request about the window to the window manager, as EWMH has a client
// send it: a client message to the root window.
void askManager(xcb_connection_t *c, xcb_window_t w, xcb_atom_t type, std::uint32_t d0 = 0, std::uint32_t d1 = 0,
                std::uint32_t d2 = 0, std::uint32_t d3 = 0)
{
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    ev.data.data32[3] = d3;
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(c);
}

std::optional<QMargins> readExtents(xcb_connection_t *c, xcb_window_t w, xcb_atom_t extents)
{
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> out;
    if (r && xcb_get_property_value_length(r) == 16) {
        const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(r));
        out = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));   // left, right, top, bottom
    }
    std::free(r);
    return out;
}
}   // namespace

std::optional<QMargins> toldFrame(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle())
        return std::nullopt;
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (!supported(c, extents))
        return std::nullopt;
    return readExtents(c, xcb_window_t(window->windowHandle()->winId()), extents);
}

std::optional<QMargins> askFrameExtents(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window)
        return std::nullopt;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS"), extents = atom(c, "_NET_FRAME_EXTENTS");
    if (!supported(c, request))
        return std::nullopt;
    window->winId();   // made if it is not yet
    const auto w = xcb_window_t(window->windowHandle()->winId());
    askManager(c, w, request);
    // The window manager answers by setting the property; it is asked once
    // a run for each kind of frame, so waiting here costs little.
    QDeadlineTimer deadline(1500);
    for (;;) {
        // mutter 48 answers every window with no frame at all, whatever it
        // will draw (its frames are another client's work now): an
        // answer of nothing tells nothing.
        if (std::optional<QMargins> m = readExtents(c, w, extents))
            return m->isNull() ? std::nullopt : m;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(5);
    }
}

bool moveAsUser(QWidget *window, QPoint clientTopLeft)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle())
        return false;
    const xcb_atom_t request = atom(c, "_NET_MOVERESIZE_WINDOW");
    if (!supported(c, request))
        return false;
    // Qt keeps a screen's corner where it is in device pixels and scales from there.
    QPoint at = clientTopLeft;
    if (const QScreen *screen = window->screen()) {
        const QPoint origin = screen->geometry().topLeft();
        at = origin + (clientTopLeft - origin) * window->devicePixelRatioF();
    }
    constexpr std::uint32_t StaticGravity = 10, X = 1u << 8, Y = 1u << 9, FromPager = 2u << 12;
    askManager(c, xcb_window_t(window->windowHandle()->winId()), request, StaticGravity | X | Y | FromPager,
               std::uint32_t(at.x()), std::uint32_t(at.y()));
    return true;
}

std::optional<bool> hasWmState(QWidget *window, const char *state)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle())
        return std::nullopt;
    return listHolds(c, xcb_window_t(window->windowHandle()->winId()), atom(c, "_NET_WM_STATE"), atom(c, state));
}

void askWmState(QWidget *window, const char *state)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle())
        return;
    constexpr std::uint32_t Add = 1, FromApplication = 1;
    askManager(c, xcb_window_t(window->windowHandle()->winId()), atom(c, "_NET_WM_STATE"), Add, atom(c, state), 0,
               FromApplication);
}

bool wmKnowsWindowTypes()
{
    xcb_connection_t *c = x11Connection();
    return !c || supported(c, atom(c, "_NET_WM_WINDOW_TYPE"));
}

namespace {
// How many pixels of a line through the frame window, from its edge inward
// up to the client area, are opaque from the first opaque one on (the frame
// drawn; the translucent shadow outside it left out). -1 when none is.
int opaqueRun(xcb_connection_t *c, xcb_window_t frame, int x, int y, int w, int h, bool fromEnd, bool horizontal)
{
    const int count = horizontal ? w : h;
    if (count <= 0)
        return 0;   // no frame on that side
    xcb_get_image_reply_t *r =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, frame, std::int16_t(x), std::int16_t(y),
                                          std::uint16_t(w), std::uint16_t(h), ~0u),
                            nullptr);
    int run = -1;
    if (r && r->depth == 32 && xcb_get_image_data_length(r) >= count * 4) {
        const std::uint8_t *px = xcb_get_image_data(r);
        for (int i = 0; i < count && run < 0; ++i)
            if (px[std::size_t(fromEnd ? count - 1 - i : i) * 4 + 3] == 0xff)
                run = count - i;
    }
    std::free(r);
    return run;
}
}   // namespace

std::optional<QMargins> drawnFrame(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle())
        return std::nullopt;
    const auto w = xcb_window_t(window->windowHandle()->winId());
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    const xcb_window_t frame = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    const bool reparented = tree && frame != tree->root;
    std::free(tree);
    xcb_get_geometry_reply_t *g = reparented ? xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr) : nullptr;
    xcb_get_geometry_reply_t *f = g ? xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr) : nullptr;
    std::optional<QMargins> out;
    if (g && f) {
        // Each side from the frame window's edge to the client area, along the line through its middle.
        const int x = g->x, y = g->y, cw = g->width, ch = g->height, fw = f->width, fh = f->height;
        const int midX = x + cw / 2, midY = y + ch / 2;
        const int left = opaqueRun(c, frame, 0, midY, x, 1, false, true);
        const int top = opaqueRun(c, frame, midX, 0, 1, y, false, false);
        const int right = opaqueRun(c, frame, x + cw, midY, fw - x - cw, 1, true, true);
        const int bottom = opaqueRun(c, frame, midX, y + ch, 1, fh - y - ch, true, false);
        if (left >= 0 && top >= 0 && right >= 0 && bottom >= 0)
            out = QMargins(left, top, right, bottom);
    }
    std::free(g);
    std::free(f);
    return out;
}

std::optional<QPoint> clientOnScreen(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle() || !window->isVisible())
        return std::nullopt;
    const auto w = xcb_window_t(window->windowHandle()->winId());
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    xcb_translate_coordinates_reply_t *t =
        g ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, g->root, 0, 0), nullptr) : nullptr;
    std::optional<QPoint> out;
    if (t) {
        out = QPoint(t->dst_x, t->dst_y);
        // Back to Qt's coordinates, as moveAsUser scales them.
        if (const QScreen *screen = window->screen()) {
            const QPoint origin = screen->geometry().topLeft();
            out = origin + (*out - origin) / window->devicePixelRatioF();
        }
    }
    std::free(t);
    std::free(g);
    return out;
}

bool hasChildWindows(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle())
        return false;
    xcb_query_tree_reply_t *t =
        xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(window->windowHandle()->winId())), nullptr);
    const bool out = t && xcb_query_tree_children_length(t) > 0;
    std::free(t);
    return out;
}

void setPlainType(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window)
        return;
    window->winId();   // made if it is not yet
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE"), normal = atom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->windowHandle()->winId()), type, XCB_ATOM_ATOM,
                        32, 1, &normal);
    xcb_flush(c);
}

namespace {
// The window's opacity as the X server holds it; none when it is not set.
std::optional<std::uint32_t> readOpacity(xcb_connection_t *c, xcb_window_t w, xcb_atom_t opacity)
{
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, opacity, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> v;
    if (r && xcb_get_property_value_length(r) == 4)
        v = *static_cast<const std::uint32_t *>(xcb_get_property_value(r));
    std::free(r);
    return v;
}

// XWayland names its outputs so (RandR); it has no extension of its own before 23.1.
bool onXWayland(const QWidget *window)
{
    const QScreen *screen = window->screen();
    return screen && screen->name().startsWith(QLatin1String("XWAYLAND"));
}

// The window manager is a mutter that drops an opacity written before
// XWayland ties the window to its surface. mutter names its version on its
// check window; 48 applies such a value once the surface is tied.
bool dropsEarlyOpacity(xcb_connection_t *c)
{
    const auto read = [c](xcb_window_t w, const char *name, xcb_atom_t type) {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(c, name), type, 0, 64), nullptr);
        QByteArray value;
        if (r)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        return value;
    };
    const QByteArray check = read(rootOf(c), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.size() != 4)
        return false;
    xcb_window_t wm;
    std::memcpy(&wm, check.constData(), 4);
    const QByteArray version = read(wm, "_MUTTER_VERSION", atom(c, "UTF8_STRING"));
    bool ok = false;
    const int major = version.left(version.indexOf('.')).toInt(&ok);
    return ok && major < 48;
}
}   // namespace

void reassertOpacity(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle())
        return;
    const xcb_atom_t opacity = atom(c, "_NET_WM_WINDOW_OPACITY");
    const auto w = xcb_window_t(window->windowHandle()->winId());
    if (const std::optional<std::uint32_t> v = readOpacity(c, w, opacity))
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, opacity, XCB_ATOM_CARDINAL, 32, 1, &*v);
    xcb_flush(c);
}

void holdOpacityWhileTakenIn(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle() || !onXWayland(window) || !dropsEarlyOpacity(c))
        return;
    const xcb_atom_t opacity = atom(c, "_NET_WM_WINDOW_OPACITY");
    const auto w = xcb_window_t(window->windowHandle()->winId());
    const std::optional<std::uint32_t> held = readOpacity(c, w, opacity);
    if (!held)
        return;   // opaque: nothing to lose
    // mutter ties the surface as its own event loop gets to XWayland's
    // requests: tens of milliseconds when idle, seconds on a loaded
    // machine. Written a few frames apart at first, then less and less
    // often, for twenty seconds at most, and no more once the program
    // changes the value itself (a fade).
    auto *timer = new QTimer(window);
    timer->setInterval(50);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(timer, &QTimer::timeout, window, [c, w, opacity, held, timer, since] {
        if (since->hasExpired(20000) || readOpacity(c, w, opacity) != held) {
            timer->deleteLater();
            return;
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, opacity, XCB_ATOM_CARDINAL, 32, 1, &*held);
        xcb_flush(c);
        if (since->hasExpired(1000))
            timer->setInterval(std::min(timer->interval() * 2, 1000));
    });
    timer->start();
}

void refuseKeyboard(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window)
        return;
    window->winId();   // made if it is not yet
    const auto w = xcb_window_t(window->windowHandle()->winId());
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), takeFocus = atom(c, "WM_TAKE_FOCUS");
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
    if (r) {
        const auto *listed = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        std::vector<xcb_atom_t> kept;
        for (int i = 0, n = xcb_get_property_value_length(r) / 4; i < n; ++i)
            if (listed[i] != takeFocus)
                kept.push_back(listed[i]);
        if (int(kept.size()) != xcb_get_property_value_length(r) / 4)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, std::uint32_t(kept.size()),
                                kept.data());
    }
    std::free(r);
    xcb_flush(c);
}

}   // namespace platform
