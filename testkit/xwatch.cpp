// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "xwatch.h"

#include "wait.h"

#include <QPoint>
#include <QSize>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <poll.h>
#include <xcb/xcb.h>

namespace {
// only_if_exists is 0, so a missing atom is created; a failed reply gives 0, which is
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// _NET_FRAME_EXTENTS (left, right, top, bottom) as margins, when set.
std::optional<QMargins> extentsOf(xcb_connection_t *c, xcb_window_t window, xcb_atom_t extents)
{
    // Asks for four CARDINALs; only a reply of exactly 16 bytes counts as set.
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> out;
    if (r && xcb_get_property_value_length(r) == 16) {
        const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(r));
        // The property orders left, right, top, bottom, while QMargins takes left, top, right,
        // bottom, hence indices 0, 2, 1, 3. Extents 2, 4, 30, 6 become left 2, top 30, right 4,
        // bottom 6.
        out = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(r);
    return out;
}
}   // namespace

XWatch::XWatch()
{
    // This connection is read only by the watching thread once it starts.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    m_conn = c;
    // A second connection for queries from other threads, so their replies never take events off
    // the watching one.
    m_query = xcb_connect(nullptr, nullptr);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // A nested compositor shows its output in a window of another X server:
    // the screen is read there.
    const QByteArray shown = qgetenv("SYREL_TEST_SCREEN_DISPLAY");
    if (!shown.isEmpty()) {
        m_screen = xcb_connect(shown.constData(), nullptr);
        // Failing to reach the screen display leaves the watcher unconnected: m_conn is null and
        // no thread starts, while m_query stays open until the destructor closes it.
        if (xcb_connection_has_error(m_screen)) {
            xcb_disconnect(m_screen);
            m_screen = nullptr;
            xcb_disconnect(std::exchange(m_conn, nullptr));
            return;
        }
        m_screenRoot = xcb_setup_roots_iterator(xcb_get_setup(m_screen)).data->root;
    } else {
        // Without the variable, the screen is read from the watched server's own root.
        m_screenRoot = m_root;
    }
    m_opacity = atom(c, "_NET_WM_WINDOW_OPACITY");
    m_active = atom(c, "_NET_ACTIVE_WINDOW");
    m_wmState = atom(c, "WM_STATE");
    m_netState = atom(c, "_NET_WM_STATE");
    m_extents = atom(c, "_NET_FRAME_EXTENTS");
    m_attention = atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION");
    // New top-level windows are created as children of the root, before
    // the window manager frames them: catch each as it comes.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Substructure events on the root report top-level windows being created, configured, mapped
    // and unmapped; property events report root properties such as the active window.
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // The thread starts last, once every atom it compares against is known.
    m_thread = std::thread([this] { run(); });
}

XWatch::~XWatch()
{
    // Set before the join; the loop sees it within its 20 ms poll timeout, so destruction waits
    // about that long at most.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_conn)
        xcb_disconnect(m_conn);
    if (m_query)
        xcb_disconnect(m_query);
    if (m_screen)
        xcb_disconnect(m_screen);
}

void XWatch::select(std::uint32_t window)
{
    // Each new top-level window gets its own mask, for its property changes and for configure, map
    // and unmap events reported on the window itself.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_conn, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_conn);
}

void XWatch::run()
{
    int seq = 0;
    // When the queue is empty the thread sleeps in poll on the connection's descriptor rather than
    // spinning.
    const int fd = xcb_get_file_descriptor(m_conn);
    while (!m_stop) {
        xcb_generic_event_t *e = xcb_poll_for_event(m_conn);
        if (!e) {
            if (xcb_connection_has_error(m_conn))
                return;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        // The top bit marks an event sent by another client; it is masked off for the type and
        // tested on its own for configure events.
        const int type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto *ce = reinterpret_cast<xcb_create_notify_event_t *>(e);
            // Only direct children of the root are taken; these may be frames or clients,
            // depending on the window manager.
            if (ce->parent == m_root) {
                select(ce->window);
                std::lock_guard<std::mutex> g(m_lock);
                m_windows << ce->window;
                // The size at creation is kept for createdAt and wasMapped; a reused window id
                // overwrites its entry.
                m_createdSize.insert(ce->window, QSize(ce->width, ce->height));
            }
        } else if (type == XCB_UNMAP_NOTIFY) {
            // Where it stood on screen is kept: a window manager letting go
            // of a window tells it anew where its client area is left.
            std::lock_guard<std::mutex> g(m_lock);
            // Marked gone, so later configure and extents events for it are ignored until it is
            // mapped again.
            m_gone.insert(reinterpret_cast<xcb_unmap_notify_event_t *>(e)->window);
        } else if (type == XCB_CONFIGURE_NOTIFY && (e->response_type & 0x80) &&
                   !m_gone.contains(reinterpret_cast<xcb_configure_notify_event_t *>(e)->window)) {
            // Sent by the window manager, in root coordinates.
            // The frame's extents are read along: set before the window was
            // first watched, they would not be heard of otherwise.
            auto *ce = reinterpret_cast<xcb_configure_notify_event_t *>(e);
            // The round trip is made before taking the lock, so readers are not held up by it.
            const std::optional<QMargins> told = extentsOf(m_conn, ce->window, m_extents);
            std::lock_guard<std::mutex> g(m_lock);
            m_toldClient.insert(ce->window, QRect(ce->x, ce->y, ce->width, ce->height));
            if (told)
                m_toldExtents.insert(ce->window, *told);
        } else if (type == XCB_MAP_NOTIFY) {
            auto *me = reinterpret_cast<xcb_map_notify_event_t *>(e);
            std::lock_guard<std::mutex> g(m_lock);
            // Mapping again lifts the gone mark.
            m_gone.remove(me->window);
            // A window mapped with a known creation size records that size, so wasMapped tells
            // whether any window created at that size was ever shown.
            if (m_createdSize.contains(me->window))
                m_mappedSizes << m_createdSize.value(me->window);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto *pe = reinterpret_cast<xcb_property_notify_event_t *>(e);
            if (pe->atom == m_wmState) {
                std::lock_guard<std::mutex> g(m_lock);
                // operator[] starts an unseen window at 0, so the first change counts 1.
                ++m_stateChanges[pe->window];
            } else if (pe->window == m_root && pe->atom == m_active) {
                // The root's active window is read anew on each change and appended, so
                // m_activated keeps the order of activations, repeats included.
                xcb_get_property_reply_t *r = xcb_get_property_reply(
                    m_conn, xcb_get_property(m_conn, 0, m_root, m_active, XCB_ATOM_WINDOW, 0, 1), nullptr);
                if (r && xcb_get_property_value_length(r) >= 4) {
                    std::uint32_t w = 0;
                    std::memcpy(&w, xcb_get_property_value(r), 4);
                    std::lock_guard<std::mutex> g(m_lock);
                    m_activated << w;
                }
                std::free(r);
            } else if (pe->atom == m_extents && pe->state != XCB_PROPERTY_DELETE && !m_gone.contains(pe->window)) {
                if (const std::optional<QMargins> told = extentsOf(m_conn, pe->window, m_extents)) {
                    std::lock_guard<std::mutex> g(m_lock);
                    m_toldExtents.insert(pe->window, *told);
                }
            } else if (pe->atom == m_netState) {
                xcb_get_property_reply_t *r = xcb_get_property_reply(
                    m_conn, xcb_get_property(m_conn, 0, pe->window, m_netState, XCB_ATOM_ATOM, 0, 64), nullptr);
                const auto *atoms = r ? static_cast<const xcb_atom_t *>(xcb_get_property_value(r)) : nullptr;
                const int n = r ? xcb_get_property_value_length(r) / 4 : 0;
                // With no reply, atoms is null and n is 0, so the search over the empty range
                // gives false.
                const bool demanding = std::find(atoms, atoms + n, m_attention) != atoms + n;
                std::free(r);
                std::lock_guard<std::mutex> g(m_lock);
                // Removed, then appended only if still demanding: each window appears at most
                // once, in order of its latest change.
                m_demanding.removeAll(pe->window);
                if (demanding)
                    m_demanding << pe->window;
            } else if (pe->atom == m_opacity) {
                // A deletion is recorded as 0xffffffff with known set, the standard's fully opaque
                // value, which is what an absent opacity property means.
                Change ch{pe->window, pe->time, pe->state == XCB_PROPERTY_DELETE, 0xffffffffu, true, 0};
                if (!ch.deleted) {
                    // The value now, which a watcher held up by a busy machine may
                    // read a step late, or not at all once the window is gone.
                    xcb_get_property_reply_t *r = xcb_get_property_reply(
                        m_conn, xcb_get_property(m_conn, 0, pe->window, m_opacity, XCB_ATOM_CARDINAL, 0, 1), nullptr);
                    // known is false when the property has already gone by the time of the read.
                    ch.known = r && xcb_get_property_value_length(r) >= 4;
                    if (ch.known)
                        std::memcpy(&ch.value, xcb_get_property_value(r), 4);
                    std::free(r);
                }
                std::lock_guard<std::mutex> g(m_lock);
                // seq is numbered under the lock in arrival order, beside pe->time, which is the
                // server's timestamp.
                ch.seq = seq++;
                m_changes << ch;
            }
        }
        // Each event is freed after handling, whatever its type.
        std::free(e);
    }
}

QList<std::uint32_t> XWatch::activated() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_activated;
}

std::optional<QRect> XWatch::toldFrame(std::uint32_t window) const
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_toldClient.contains(window))
        return std::nullopt;
    // The told client rectangle is grown by the told extents; with none told, value() gives zero
    // margins. Client (100,130,800,600) with left 2, right 2, top 30, bottom 2 gives
    // (98,100,804,632).
    return m_toldClient.value(window).marginsAdded(m_toldExtents.value(window));
}

QList<std::uint32_t> XWatch::demandingAttention() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_demanding;
}

QList<XWatch::Change> XWatch::changes(std::uint32_t window) const
{
    std::lock_guard<std::mutex> g(m_lock);
    QList<Change> out;
    // A filtered copy, in the order the changes were recorded.
    for (const Change &c : m_changes)
        if (c.window == window)
            out << c;
    return out;
}

QList<XWatch::Change> XWatch::changes() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_changes;
}

int XWatch::count() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return int(m_changes.size());
}

QList<std::uint32_t> XWatch::windows() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_windows;
}

int XWatch::stateChanges(std::uint32_t window) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_stateChanges.value(window);
}

QList<std::uint32_t> XWatch::createdAt(QSize created) const
{
    std::lock_guard<std::mutex> g(m_lock);
    // Every window created at that size, in the hash's order rather than the order of creation.
    return m_createdSize.keys(created);
}

bool XWatch::wasMapped(QSize created) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_mappedSizes.contains(created);
}

// The queries below use a connection of their own: the watching one is
// read by its thread, and asking on it would steal its events.
QString XWatch::name(std::uint32_t window) const { return text(window, "_NET_WM_NAME"); }
QString XWatch::visibleName(std::uint32_t window) const { return text(window, "_NET_WM_VISIBLE_NAME"); }

QString XWatch::text(std::uint32_t window, const char *property) const
{
    xcb_connection_t *c = m_query;
    // Both atoms are interned on each call. At most 256 32-bit units (1024 bytes) are read, and a
    // property of another type gives an empty string.
    const xcb_atom_t netName = atom(c, property), utf8 = atom(c, "UTF8_STRING");
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, netName, utf8, 0, 256), nullptr);
    QString out;
    if (r)
        out = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    std::free(r);
    return out;
}

QSize XWatch::size(std::uint32_t window) const
{
    xcb_connection_t *c = m_query;
    xcb_get_geometry_reply_t *r = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    // A null size when the window no longer exists.
    const QSize out = r ? QSize(r->width, r->height) : QSize();
    std::free(r);
    return out;
}

bool XWatch::viewable(std::uint32_t window) const
{
    xcb_connection_t *c = m_query;
    xcb_get_window_attributes_reply_t *r =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool out = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return out;
}

qint64 XWatch::pid(std::uint32_t window) const
{
    // The first CARDINAL of _NET_WM_PID, or -1 when the window has none.
    const QList<std::uint32_t> v = values(window, atom(m_query, "_NET_WM_PID"));
    return v.isEmpty() ? -1 : qint64(v.first());
}

namespace {
QImage imageOf(xcb_connection_t *c, std::uint32_t drawable, QRect area)
{
    xcb_get_image_reply_t *r =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()), int16_t(area.y()),
                                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
                            nullptr);
    QImage out;
    // A depth-24 drawable in 32-bit pixels, as Xvfb and XWayland give it.
    if (r && r->depth == 24 && xcb_get_image_data_length(r) == area.width() * area.height() * 4)
        out = QImage(xcb_get_image_data(r), area.width(), area.height(), QImage::Format_RGB32).copy();
    std::free(r);
    return out;
}
}   // namespace

QImage XWatch::screen(QRect area) const
{
    // The separate screen display when one is set, otherwise the query connection.
    xcb_connection_t *c = m_screen ? m_screen : m_query;
    const xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (area.isNull())
        area = QRect(0, 0, s->width_in_pixels, s->height_in_pixels);
    return imageOf(c, m_screenRoot, area);
}

bool XWatch::composited() const
{
    xcb_get_selection_owner_reply_t *r = xcb_get_selection_owner_reply(
        m_query, xcb_get_selection_owner(m_query, atom(m_query, "_NET_WM_CM_S0")), nullptr);
    const bool owned = r && r->owner != XCB_NONE;
    std::free(r);
    return owned;
}

QImage XWatch::contents(std::uint32_t window) const
{
    const QSize sz = size(window);
    // The window's own pixels from its origin; a window that no longer exists has a null size and
    // gives an empty image.
    return imageOf(m_query, window, QRect(QPoint(0, 0), sz));
}

std::uint32_t XWatch::focus() const
{
    xcb_connection_t *c = m_query;
    xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // 0 when the reply fails; otherwise whatever focus value the server reports.
    const std::uint32_t out = r ? r->focus : 0;
    std::free(r);
    return out;
}

Panels::Panels(int top, int bottom) : m_top(top), m_bottom(bottom)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    m_conn = c;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE"), dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK"),
                     strut = atom(c, "_NET_WM_STRUT"), partial = atom(c, "_NET_WM_STRUT_PARTIAL");
    const int w = screen->width_in_pixels, h = screen->height_in_pixels;
    // Two passes: a panel at the top, then one at the bottom, each the full screen width.
    for (const bool atTop : {true, false}) {
        const int height = atTop ? top : bottom;
        const xcb_window_t win = xcb_generate_id(c);
        const std::uint32_t values[] = {Colour};
        // The bottom panel sits at y = h - height: with a 1080-pixel screen and bottom 40 it
        // starts at 1040.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, std::int16_t(atTop ? 0 : h - height),
                          std::uint16_t(w), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        // Typed as dock windows, so window managers treat them as panels.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, type, XCB_ATOM_ATOM, 32, 1, &dock);
        // Placed and sized by the program itself (US and P position and size, fixed size).
        const std::uint32_t y = std::uint32_t(atTop ? 0 : h - height), hh = std::uint32_t(height);
        // The flags set user and program position and size plus minimum and maximum size; x 0 and
        // y, then width and height repeated as both minimum and maximum, so the size is fixed.
        const std::uint32_t hints[18] = {1 | 2 | 4 | 8 | 16 | 32, 0, y, std::uint32_t(w), hh, std::uint32_t(w), hh,
                                         std::uint32_t(w),        hh};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        // left, right, top, bottom, then the start and end of each strip.
        std::uint32_t s[12] = {};
        // Index 2 or 3 reserves the height at the top or bottom. Index 9 or 11 ends that strip at
        // the last column, its start staying 0: a 1920-wide screen reserves x 0 to 1919.
        s[atTop ? 2 : 3] = std::uint32_t(height);
        s[atTop ? 9 : 11] = std::uint32_t(w - 1);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, partial, XCB_ATOM_CARDINAL, 32, 12, s);
        // The older hint reads just the first four values of the same array.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, strut, XCB_ATOM_CARDINAL, 32, 4, s);
        const char *name = atTop ? "top panel" : "bottom panel";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            std::uint32_t(std::strlen(name)), name);
        xcb_map_window(c, win);
        m_windows << win;
    }
    // A graphics context in the panel colour for paint(); everything queued here is sent by the
    // one flush below.
    m_gc = xcb_generate_id(c);
    const std::uint32_t colour[] = {Colour};
    xcb_create_gc(c, m_gc, screen->root, XCB_GC_FOREGROUND, colour);
    xcb_flush(c);
}

void Panels::paint()
{
    for (std::uint32_t win : m_windows) {
        // 0xffff by 0xffff covers any window; the server clips the fill to the window's size.
        const xcb_rectangle_t all{0, 0, 0xffff, 0xffff};
        xcb_poly_fill_rectangle(m_conn, win, m_gc, 1, &all);
    }
    xcb_flush(m_conn);
}

Panels::~Panels()
{
    // Closing the connection makes the server destroy the panel windows created on it, and with
    // them their reserved strips.
    if (m_conn)
        xcb_disconnect(m_conn);
}

QRect XWatch::rootGeometry(std::uint32_t window) const
{
    xcb_connection_t *c = m_query;
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    // The position comes from translating the window's origin to the root, the size from its
    // geometry; if either reply fails, a null QRect is returned.
    xcb_translate_coordinates_reply_t *t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, m_root, 0, 0), nullptr);
    const QRect out = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    std::free(g);
    std::free(t);
    return out;
}

QMargins XWatch::frameExtents(std::uint32_t window) const
{
    // Read fresh on the query connection; zero margins when the window has no extents.
    return extentsOf(m_query, window, atom(m_query, "_NET_FRAME_EXTENTS")).value_or(QMargins());
}

QStringList XWatch::atomNames(std::uint32_t window, const char *property) const
{
    xcb_connection_t *c = m_query;
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(c, property), XCB_ATOM_ATOM, 0, 64), nullptr);
    QStringList out;
    if (r) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        for (int i = 0, n = xcb_get_property_value_length(r) / 4; i < n; ++i) {
            xcb_get_atom_name_reply_t *a = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
            if (a)
                out << QString::fromLatin1(xcb_get_atom_name_name(a), xcb_get_atom_name_name_length(a));
            std::free(a);
        }
    }
    std::free(r);
    return out;
}

QStringList XWatch::allowedActions(std::uint32_t window) const { return atomNames(window, "_NET_WM_ALLOWED_ACTIONS"); }

QStringList XWatch::states(std::uint32_t window) const { return atomNames(window, "_NET_WM_STATE"); }

namespace {
std::optional<std::pair<xcb_window_t, QRect>> parentAndPlace(xcb_connection_t *c, xcb_window_t w)
{
    xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    std::optional<std::pair<xcb_window_t, QRect>> out;
    // Only a window whose parent is not the root counts, so a top-level window gives nullopt; the
    // place is relative to that parent.
    if (t && g && t->parent != t->root)
        out = std::make_pair(t->parent, QRect(g->x, g->y, g->width, g->height));
    std::free(t);
    std::free(g);
    return out;
}

// Whether the window holds WM_STATE (a client window, as ICCCM has window managers mark them).
bool isClient(xcb_connection_t *c, xcb_window_t w, xcb_atom_t wmState)
{
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    // Any type is accepted: only the property's presence counts.
    const bool out = r && r->type != XCB_ATOM_NONE;
    std::free(r);
    return out;
}
}   // namespace

QMargins XWatch::drawnFrame(std::uint32_t window) const
{
    xcb_connection_t *c = m_query;
    const auto placed = parentAndPlace(c, window);
    if (!placed)
        return {};
    // frame is the window's parent, client the window's place inside it.
    const auto [frame, client] = *placed;
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
    const QSize outer = g ? QSize(g->width, g->height) : QSize();
    std::free(g);
    xcb_get_image_reply_t *r =
        outer.isEmpty()
            ? nullptr
            : xcb_get_image_reply(c,
                                  xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, frame, 0, 0, std::uint16_t(outer.width()),
                                                std::uint16_t(outer.height()), ~0u),
                                  nullptr);
    QMargins out;
    // A 32-bit frame has alpha, where shadows are not fully opaque. Each side is scanned inward
    // from the outer edge, along the client's middle row or column, to the first fully opaque
    // pixel.
    if (r && r->depth == 32 && xcb_get_image_data_length(r) >= outer.width() * outer.height() * 4) {
        const std::uint8_t *px = xcb_get_image_data(r);
        // Alpha is the fourth byte of each pixel, with rows laid out one after another.
        const auto opaque = [&](int x, int y) { return px[(std::size_t(y) * outer.width() + x) * 4 + 3] == 0xff; };
        const int midX = client.center().x(), midY = client.center().y();
        // The defaults are the client's own edges, so a side with no opaque pixel gives a margin
        // of 0.
        int left = client.left(), top = client.top(), right = client.right(), bottom = client.bottom();
        for (int x = 0; x < client.left(); ++x)
            if (opaque(x, midY)) {
                left = x;
                break;
            }
        for (int y = 0; y < client.top(); ++y)
            if (opaque(midX, y)) {
                top = y;
                break;
            }
        for (int x = outer.width() - 1; x > client.right(); --x)
            if (opaque(x, midY)) {
                right = x;
                break;
            }
        for (int y = outer.height() - 1; y > client.bottom(); --y)
            if (opaque(midX, y)) {
                bottom = y;
                break;
            }
        // QRect's right() is left + width - 1. A client at x 10 whose first opaque pixel is at x 4
        // gives a left margin of 6.
        out = QMargins(client.left() - left, client.top() - top, right - client.right(), bottom - client.bottom());
    } else if (r && r->depth != 32) {
        // No alpha, no shadow (i3): the whole frame window is drawn.
        out = QMargins(client.left(), client.top(), outer.width() - 1 - client.right(),
                       outer.height() - 1 - client.bottom());
    }
    std::free(r);
    return out;
}

QList<std::uint32_t> XWatch::stacking() const
{
    // The window manager's own list is used when it offers one.
    if (supports("_NET_CLIENT_LIST_STACKING"))
        return values(m_root, atom(m_query, "_NET_CLIENT_LIST_STACKING"));
    // The server's stacking of the top-level windows, each named by the client window in it.
    xcb_connection_t *c = m_query;
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    QList<std::uint32_t> out;
    // The server lists the root's children from bottom to top, so the result keeps that order.
    xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, m_root), nullptr);
    const xcb_window_t *top = t ? xcb_query_tree_children(t) : nullptr;
    for (int i = 0, n = t ? xcb_query_tree_children_length(t) : 0; i < n; ++i) {
        if (isClient(c, top[i], wmState)) {
            out.append(top[i]);
            continue;
        }
        xcb_query_tree_reply_t *inner = xcb_query_tree_reply(c, xcb_query_tree(c, top[i]), nullptr);
        const xcb_window_t *kids = inner ? xcb_query_tree_children(inner) : nullptr;
        // A top-level frame is named by the first client among its children; a frame with no
        // client inside is left out.
        for (int k = 0, m = inner ? xcb_query_tree_children_length(inner) : 0; k < m; ++k)
            if (isClient(c, kids[k], wmState)) {
                out.append(kids[k]);
                break;
            }
        std::free(inner);
    }
    std::free(t);
    return out;
}

QStringList XWatch::protocols(std::uint32_t window) const { return atomNames(window, "WM_PROTOCOLS"); }

bool XWatch::supports(const char *hint) const
{
    // A hint missing from _NET_SUPPORTED, or no such property on the root, gives false.
    return values(m_root, atom(m_query, "_NET_SUPPORTED")).contains(atom(m_query, hint));
}

bool XWatch::tellsFramesAhead() const
{
    if (!supports("_NET_REQUEST_FRAME_EXTENTS"))
        return false;
    xcb_connection_t *c = m_query;
    // A throwaway window, never mapped, whose frame extents the window manager is asked to set
    // ahead of time.
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    // Sent to the root with the redirect and notify masks, as the standard has clients address the
    // window manager.
    xcb_send_event(c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&e));
    xcb_flush(c);
    QList<std::uint32_t> told;
    // Looks every 5 ms, for up to 3 s, for a property of four values.
    testkit::waitFor([&] { return (told = values(w, atom(c, "_NET_FRAME_EXTENTS"))).size() == 4; }, 3000, 5);
    xcb_destroy_window(c, w);
    xcb_flush(c);
    // Four zeros count as no answer, the same as none.
    return told.size() == 4 && told != QList<std::uint32_t>{0, 0, 0, 0};
}

QList<std::uint32_t> XWatch::values(std::uint32_t window, std::uint32_t property) const
{
    xcb_connection_t *c = m_query;
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    QList<std::uint32_t> out;
    if (r && r->format == 32) {
        const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(r));
        out = QList<std::uint32_t>(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
}

std::optional<bool> XWatch::inputHint(std::uint32_t window) const
{
    const QList<std::uint32_t> hints = values(window, XCB_ATOM_WM_HINTS);   // flags, input, ...
    constexpr std::uint32_t InputHint = 1;
    // A missing InputHint flag, or fewer than two fields, gives nullopt.
    if (hints.size() < 2 || !(hints[0] & InputHint))
        return std::nullopt;
    return hints[1] != 0;
}

std::optional<QPoint> XWatch::askedFrameCorner(std::uint32_t window) const
{
    // flags, x, y, ... and the gravity last of eighteen
    const QList<std::uint32_t> hints = values(window, XCB_ATOM_WM_NORMAL_HINTS);
    constexpr std::uint32_t USPosition = 1, PPosition = 4, PWinGravity = 512, NorthWest = 1, Static = 10;
    // Needs all eighteen fields and a user- or program-given position.
    if (hints.size() < 18 || !(hints[0] & (USPosition | PPosition)))
        return std::nullopt;
    const QPoint at{std::int32_t(hints[1]), std::int32_t(hints[2])};
    // The gravity comes from the last field only when PWinGravity is set; otherwise it is
    // NorthWest.
    const std::uint32_t gravity = hints[0] & PWinGravity ? hints[17] : NorthWest;
    if (gravity == NorthWest)
        return at;
    if (gravity == Static) {   // the place of the client area
        const QMargins m = frameExtents(window);
        // Static gravity places the client area at the asked point, so the frame corner is that
        // point less the left and top extents: (100,100) with left 2 and top 30 gives (98,70).
        return at - QPoint(m.left(), m.top());
    }
    // Any other gravity gives no answer.
    return std::nullopt;
}

QRgb XWatch::pixel(QPoint at) const
{
    xcb_connection_t *c = m_screen ? m_screen : m_query;
    xcb_get_image_reply_t *r = xcb_get_image_reply(c,
                                                   xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screenRoot,
                                                                 std::int16_t(at.x()), std::int16_t(at.y()), 1, 1, ~0u),
                                                   nullptr);
    // 0 when the reply fails or is shorter than one pixel.
    QRgb out = 0;
    if (r && xcb_get_image_data_length(r) >= 4) {
        const std::uint8_t *d = xcb_get_image_data(r);   // 24-bit depth: blue, green, red, pad
        out = qRgb(d[2], d[1], d[0]);
    }
    std::free(r);
    return out;
}

FadeShape shapeOf(const QList<XWatch::Change> &changes)
{
    FadeShape s;
    s.changes = int(changes.size());
    if (changes.isEmpty())
        return s;
    QList<std::uint32_t> times;
    for (const auto &c : changes)
        times << c.time;
    std::sort(times.begin(), times.end());
    // Server timestamps, in ms, sorted first so the gaps and windows below run in time order.
    s.spreadMs = times.last() - times.first();
    for (qsizetype i = 0, j = 0; i < times.size(); ++i) {
        // A sliding window: j advances while the span reaches 10 ms, so i - j + 1 counts the
        // changes within 10 ms that end at i. Times 0, 3, 8, 12 give 3 at 12.
        while (times[i] - times[j] >= 10)
            ++j;
        s.maxWithin10ms = std::max(s.maxWithin10ms, int(i - j + 1));
    }
    QList<std::uint32_t> gaps;
    for (qsizetype i = 1; i < times.size(); ++i)
        gaps << times[i] - times[i - 1];
    std::sort(gaps.begin(), gaps.end());
    // The median gap: with an even count the middle two are averaged, so gaps 2, 4, 6, 8 give 5.
    if (!gaps.isEmpty())
        s.medianGapMs =
            gaps.size() % 2 ? gaps[gaps.size() / 2] : (gaps[gaps.size() / 2 - 1] + gaps[gaps.size() / 2]) / 2.0;
    // Bursts, and the pause before each (none known before the first change).
    for (qsizetype a = 0, b = 0; a < times.size(); a = b + 1) {
        // A burst is a run of changes each under 4 ms after the one before.
        for (b = a; b + 1 < times.size() && times[b + 1] - times[b] < 4;)
            ++b;
        const qsizetype n = b - a + 1;
        // held runs from the change before the burst to the burst's last change; the first burst
        // has no change before it, and 1e9 keeps it from ever counting.
        const double held = a > 0 ? double(times[b] - times[a - 1]) : 1e9;
        // A burst of three or more counts as a leap when, with its lead-in gap, it takes under
        // half of (n - 1) median gaps: with a median of 16 ms, a burst of 4 needs held under 24
        // ms. leap keeps the largest such burst.
        if (n >= 3 && held < (n - 1) * s.medianGapMs / 2)
            s.leap = std::max(s.leap, int(n));
    }
    return s;
}

QString FadeShape::describe() const
{
    return QStringLiteral("%1 changes over %2 ms, at most %3 within 10 ms, median gap %4 ms, leap of %5")
        .arg(changes)
        .arg(spreadMs)
        .arg(maxWithin10ms)
        .arg(medianGapMs)
        .arg(leap);
}
