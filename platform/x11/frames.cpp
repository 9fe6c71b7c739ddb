// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "frames.h"

#include "display.h"

#include <QByteArray>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>

namespace platform {

namespace {
xcb_atom_t atom(xcb_connection_t *c, const char *name) { return internAtom(c, name); }

std::optional<std::uint32_t> readCardinal(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property,
                                          xcb_atom_t type = XCB_ATOM_CARDINAL)
{
    // Asks for one 32-bit unit of the property. When the property is missing, has another type or
    // holds a different length, the reply's value is not exactly 4 bytes and the result stays
    // empty.
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1), nullptr);
    std::optional<std::uint32_t> v;
    if (r && xcb_get_property_value_length(r) == 4)
        v = *static_cast<const std::uint32_t *>(xcb_get_property_value(r));
    std::free(r);
    return v;
}

// The compositor (the owner of the screen's _NET_WM_CM_Sn) is a client
// other than the window manager (the owner of its check window). Every
// client's resources share the bits above the server's resource mask.
bool compositorApart(xcb_connection_t *c, xcb_window_t root)
{
    // Finds the root's screen number by counting the screens before it. For the second screen's
    // root this gives 1, so the selection is _NET_WM_CM_S1.
    const xcb_setup_t *setup = xcb_get_setup(c);
    int screen = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem && it.data->root != root;
         xcb_screen_next(&it))
        ++screen;
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, selection.constData())), nullptr);
    const xcb_window_t compositor = owner ? owner->owner : xcb_window_t(XCB_NONE);
    std::free(owner);
    const std::optional<std::uint32_t> wm = readCardinal(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    // The bits outside the resource mask are the same for every id one client makes. Comparing
    // only those bits tells whether the compositor's window and the check window belong to the
    // same client.
    const std::uint32_t client = ~setup->resource_id_mask;
    // Gives false when no compositor holds the selection or the check window cannot be read.
    return compositor != XCB_NONE && wm && (compositor & client) != (*wm & client);
}
}   // namespace

void shareOpacityWithFrame(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->windowHandle())
        return;
    const auto w = xcb_window_t(window->windowHandle()->winId());
    // The frame: the window's ancestor just below the root.
    xcb_window_t frame = w, root = XCB_NONE;
    // Walks up one query per level until the parent is the root. A failed query leaves the frame
    // untouched.
    for (;;) {
        xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
        if (!t)
            return;
        root = t->root;
        const xcb_window_t parent = t->parent;
        std::free(t);
        if (parent == root || parent == XCB_NONE)
            break;
        frame = parent;
    }
    // If the window's parent is the root, the window manager did not reparent it, so there is no
    // frame to copy to.
    if (frame == w || !compositorApart(c, root))
        return;
    const xcb_atom_t opacity = atom(c, "_NET_WM_WINDOW_OPACITY");
    // Without a window value the frame's property is deleted, so a frame cannot keep an opacity
    // the window no longer has.
    if (const std::optional<std::uint32_t> v = readCardinal(c, w, opacity))
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, frame, opacity, XCB_ATOM_CARDINAL, 32, 1, &*v);
    else
        xcb_delete_property(c, frame, opacity);
    xcb_flush(c);
}

}   // namespace platform
