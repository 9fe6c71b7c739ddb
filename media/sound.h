// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#pragma once
// The sound server, as a clip about to open finds it.  Without one, the
// sound goes to the sound card or nowhere; one that does not answer would hold every clip that tries it, so those
// clips go silent instead, at their own pace.

#include <atomic>
#include <chrono>
#include <gst/gst.h>
#include <string>

namespace media::sound {

// Stalled: there, but takes no sound for now (it does not answer in time,
// or has no sink yet).
enum class Server { Answers, Absent, Stalled };

// How long a sound server may take to answer before a clip goes silent.
constexpr std::chrono::milliseconds AnswerLimit{750};

// Asks the PulseAudio server (or PipeWire's stand-in) whether it answers,
// waiting at most 'limit'.  Never starts a server.
Server check(std::chrono::milliseconds limit);

// How a sound server's mixer lists the clip's stream: the program (its
// name, and the desktop entry's id, which is its icon's name too) and
// what plays.
struct Names {
    std::string program, desktopId, clip;
};

// The audio sink for a clip, behind a volume element of its own (set in
// 'volume'): a silent one that keeps the clip's pace, or the system's own:
// the sound server's when it answers, else the sound card's (ALSA) if
// there is one; 'silent' is set when it is the silent one.  Null when none
// can be made.
GstElement *makeSink(bool &silent, Server server, GstElement **volume, const Names &names);

// Whether sound still flows into a playing clip's sink: the streaming
// thread notes every buffer, the worker looks now and then.
class Watch {
public:
    void buffer() { m_last = now(); }
    void ended() { m_ended = true; }
    void restart() { m_last = 0, m_ended = false; }   // counts from the next buffer
    // The program was stopped: time away is not the sound's.
    void resumed()
    {
        if (m_last != 0)
            m_last = now();
    }
    // No sound taken for longer than 'limit' while it should flow.
    bool stalled(std::chrono::milliseconds limit) const
    {
        const long long last = m_last;
        return last != 0 && !m_ended && now() - last > limit.count() * 1000000LL;
    }

private:
    static long long now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::atomic<long long> m_last{0};   // 0: no sound yet
    std::atomic<bool> m_ended{false};
};

}   // namespace media::sound
