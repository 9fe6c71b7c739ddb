// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#pragma once
// One session a display, decided by the X server itself: the first run owns
// a selection there, as window managers own WM_S0.  Whatever the second
// start's environment, user or runtime folder, it asks the same server; the
// server lets go of the selection when the run's connection closes, however
// the run ends, so a crashed run never blocks the next.

namespace session {

enum class Claim { Ours, Taken, NoDisplay };

// Takes the display for this run, on a connection kept open until the
// process ends.
Claim claim();

}   // namespace session
