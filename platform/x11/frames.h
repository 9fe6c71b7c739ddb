// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#pragma once
// What a window manager's frame around a window needs from the program.

class QWidget;

namespace platform {

// Copies the window's opacity onto the frame the window manager put around
// it, when the compositor is another program than the window manager: such
// a compositor (picom beside i3) reads the frame's opacity, and a window
// manager that knows nothing of opacity never passes the window's on.
void shareOpacityWithFrame(QWidget *window);

}   // namespace platform
