// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#pragma once
// Keeps the screen awake while a clip plays, as video players do: the
// desktop's screensaver is asked through org.freedesktop.ScreenSaver on the
// session bus where one answers, and the X server's own screensaver (and
// its power saving) is suspended in any case, for desktops with none.
// Both let go when the last hold goes, and by themselves when the run
// ends however it ends: the server and the bus's services forget a client
// whose connection closes.

namespace platform {

class StayAwake {
public:
    StayAwake() = default;
    StayAwake(const StayAwake &) = delete;
    StayAwake &operator=(const StayAwake &) = delete;
    ~StayAwake() { hold(false); }
    // One hold per owner, taken or let go as often as it likes.
    void hold(bool on);
    bool held() const { return m_on; }

private:
    bool m_on = false;
};

}   // namespace platform
