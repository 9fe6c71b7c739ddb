// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "session.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace session {

namespace {

// Private to the program, so it starts with an underscore.
constexpr char SelectionName[] = "_SYREL_SESSION";

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

xcb_window_t ownerOf(xcb_connection_t *c, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t *r =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t owner = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(r);
    return owner;
}

}   // namespace

Claim claim()
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return Claim::NoDisplay;
    }
    const xcb_atom_t selection = internAtom(c, SelectionName);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (selection == XCB_ATOM_NONE || !it.rem) {
        xcb_disconnect(c);
        return Claim::NoDisplay;
    }
    // Looked at and taken under a grab: two starts at the same moment
    // cannot both find the selection free.  The owner is a window nobody
    // sees, made only when the display is free, living as long as the
    // connection.
    xcb_grab_server(c);
    const bool free = ownerOf(c, selection) == XCB_WINDOW_NONE;
    const xcb_window_t window = free ? xcb_generate_id(c) : xcb_window_t(XCB_WINDOW_NONE);
    if (free) {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, it.data->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    }
    xcb_ungrab_server(c);
    if (!free || ownerOf(c, selection) != window) {
        xcb_disconnect(c);
        return Claim::Taken;
    }
    // Kept open on purpose: the selection is ours while the connection is.
    static xcb_connection_t *held = c;
    (void)held;
    return Claim::Ours;
}

}   // namespace session
