// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#pragma once
// Waiting for something to come true while the event loop runs (a window
// shown, a clip playing), with a limit: the one wait the tests and the
// bench share.

#include <functional>

namespace testkit {

// Runs the event loop, looking every 'lookMs', until 'done' or 'limitMs' have
// passed; gives 'done' at the end.  Blocks between looks: the wait itself
// costs no CPU.
bool waitFor(const std::function<bool()> &done, int limitMs = 10000, int lookMs = 1);

}   // namespace testkit
