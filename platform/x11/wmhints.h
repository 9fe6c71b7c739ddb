// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#pragma once
// What the program asks of the X window manager beyond what Qt asks.

#include <QMargins>
#include <QWidget>
#include <optional>

namespace platform {

// The frame the window manager says it draws around a mapped window now
// (_NET_FRAME_EXTENTS, read from the server: Qt keeps what it read first,
// and mutter 48 writes the real frame only after an answer of none).
std::optional<QMargins> toldFrame(QWidget *window);

// The frame the window manager will put around a window that is not
// mapped yet (_NET_REQUEST_FRAME_EXTENTS), waiting a little for its answer;
// none when there is no X display or the window manager does not tell.
std::optional<QMargins> askFrameExtents(QWidget *window);

// Asks the window manager to put the window's client area there, as a pager
// or the user would (_NET_MOVERESIZE_WINDOW): window managers keep the
// program's own requests out of the panels' space, not the user's. False
// when the window manager does not take such requests.
bool moveAsUser(QWidget *window, QPoint clientTopLeft);

// Whether the window manager lists the state (an _NET_WM_STATE atom such
// as "_NET_WM_STATE_FULLSCREEN") on the window now; none without X.
std::optional<bool> hasWmState(QWidget *window, const char *state);

// Asks the window manager to add the state to a mapped window, as EWMH has
// a client ask (a client message to the root window).
void askWmState(QWidget *window, const char *state);

// Whether the window manager lists window types among what it supports
// (_NET_WM_WINDOW_TYPE); true without X. One that does not (weston) reads
// a utility window as one to show where it stood, outside its management,
// and never tells the X server where: X then routes the pointer by the
// window's wrong place. It places ordinary windows by the place they ask
// before the map, and transient ones wherever it likes.
bool wmKnowsWindowTypes();

// The frame the window manager draws around a mapped window, read from
// the pixels of the window it reparented the window into: the opaque ones
// (weston's frame window also holds a translucent shadow, and the window
// manager tells neither). None before it has drawn it.
std::optional<QMargins> drawnFrame(QWidget *window);

// Where the server has the client area of a mapped window now: a window manager that moves a frame without telling the
// window (weston) leaves Qt's idea of the place behind.
std::optional<QPoint> clientOnScreen(QWidget *window);

// Whether the window holds X windows of its own (a clip's pictures).
bool hasChildWindows(QWidget *window);

// The window says it is an ordinary one (_NET_WM_WINDOW_TYPE_NORMAL).
void setPlainType(QWidget *window);

// Writes the window's opacity property again: a value given before the
// window was mapped is not applied by every compositor.
void reassertOpacity(QWidget *window);

// On XWayland under a mutter older than 48, keeps writing the window's
// opacity again for a while after it is mapped (more and more seldom), until
// the program sets another: mutter 43 drops a value written before
// XWayland's surface is tied to the window, and nothing reaches the client
// when that happens.
void holdOpacityWhileTakenIn(QWidget *window);

// A window that never takes the keyboard says so to the window manager in
// full (no WM_TAKE_FOCUS, which Qt lists for every window): otherwise a
// window manager may give it the keyboard all the same, and xfwm4 then
// takes a full-screen window out of its layer when the keyboard moves on.
void refuseKeyboard(QWidget *window);

}   // namespace platform
