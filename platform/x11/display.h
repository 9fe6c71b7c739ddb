// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#pragma once
// The connection to the display server.

#include <cstdint>

struct xcb_connection_t;

namespace platform {

// Sends what the program has asked of the display server so far.  Window
// property changes (opacity among them) otherwise wait in the connection
// until some other traffic pushes them out, and a fade arrives all at once.
void flushDisplay();

// The application's own X connection; null on any other platform.
xcb_connection_t *x11Connection();

// The atom of that name on the connection's server, made if it is new.
std::uint32_t internAtom(xcb_connection_t *c, const char *name);

// Holds the X server's own screensaver (and its power saving) off while
// 'on', waking it if it is on already (MIT-SCREEN-SAVER).  The server lets
// go by itself when the connection closes.
void suspendScreenSaver(bool on);

}   // namespace platform
