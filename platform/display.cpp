// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "display.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace platform {

// Gives Qt's own xcb connection, or null when no GUI application exists yet or the platform is not
// X11 (offscreen, Wayland).
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void flushDisplay()
{
    // Sends the requests queued on that connection to the X server now; without a connection it
    // does nothing.
    if (xcb_connection_t *c = x11Connection())
        xcb_flush(c);
}

}   // namespace platform
