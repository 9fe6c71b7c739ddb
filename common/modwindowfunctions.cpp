// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "modwindowfunctions.h"

#include "platform/kernel32.h"

#include <limits>

namespace modWindowFunctions {

using namespace platform;

namespace {

// Thrown by the range-checking helpers below and caught only in FadeWindow and SetWindowOpacity,
// where it becomes a false return.
struct Overflow {};

// The 16-bit minimum, -32768, has no positive counterpart, so it throws instead of wrapping back
// to itself.
std::int16_t abs16(std::int16_t v)
{
    if (v == std::numeric_limits<std::int16_t>::min())
        throw Overflow{};
    return std::int16_t(v < 0 ? -v : v);
}

std::int32_t abs32(std::int32_t v)
{
    if (v == std::numeric_limits<std::int32_t>::min())
        throw Overflow{};
    return v < 0 ? -v : v;
}

// Narrows with a range check: 40000 or -40000 throws rather than being truncated.
std::int16_t to16(std::int64_t v)
{
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        throw Overflow{};
    return std::int16_t(v);
}

// The alpha is cut to a byte, so callers clamp it to 0..255 first.
void setAlpha(HWND hWnd, int alpha) { user32().SetLayeredWindowAttributes(hWnd, 0, std::uint8_t(alpha), LWA_ALPHA); }

}   // namespace

bool FadeWindow(HWND hWnd, std::int16_t &StartAlpha, std::int16_t &EndAlpha, std::int32_t &Stepping)
{
    try {
        const std::int32_t saved = user32().GetWindowLongA(hWnd, GWL_EXSTYLE) | WS_EX_LAYERED;
        user32().SetWindowLongA(hWnd, GWL_EXSTYLE, saved);

        // Negative alphas become their magnitude, for example -100 becomes 100, and are written
        // back to the caller.
        StartAlpha = abs16(StartAlpha);
        EndAlpha = abs16(EndAlpha);
        if (StartAlpha > 255)
            StartAlpha = 255;
        if (EndAlpha > 255)
            EndAlpha = 255;
        if (EndAlpha == StartAlpha)
            return false;

        // The sign of the step follows the direction. With start 200, end 50 and stepping 30,
        // Stepping becomes -30.
        Stepping = EndAlpha < StartAlpha ? -abs32(Stepping) : abs32(Stepping);
        // A stepping beyond the 16-bit range throws here, after Stepping has already been
        // rewritten.
        const std::int16_t step = to16(Stepping);
        if (step == 0)
            return false;   // a rising fade would never end; no alpha is set
        const std::int16_t bound = EndAlpha;

        std::int16_t counter = StartAlpha;
        // Trace for start 0, end 100, step 30: alphas 0, 30, 60 and 90 are set, then 120 ends the
        // loop.
        while (step >= 0 ? counter <= bound : counter >= bound) {
            setAlpha(hWnd, counter);
            yieldStep();
            counter = to16(std::int32_t(counter) + step);
        }

        // The step can overshoot the end, as in the trace above, so the exact end alpha is set
        // last.
        setAlpha(hWnd, EndAlpha);
        // Full opacity drops the layered style and then sets alpha 0, the same as SetWindowOpacity
        // does at 255.
        if (EndAlpha == 255) {
            user32().SetWindowLongA(hWnd, GWL_EXSTYLE, saved & ~WS_EX_LAYERED);
            setAlpha(hWnd, 0);
        }
        return true;
    } catch (const Overflow &) {
        return false;
    }
}

bool SetWindowOpacity(HWND hWnd, std::int16_t &Alpha)
{
    try {
        const std::int32_t style = user32().GetWindowLongA(hWnd, GWL_EXSTYLE);
        Alpha = abs16(Alpha);
        if (Alpha > 255)
            Alpha = 255;
        int value;
        if (Alpha == 255) {
            user32().SetWindowLongA(hWnd, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
            value = 0;
        } else {
            user32().SetWindowLongA(hWnd, GWL_EXSTYLE, style | WS_EX_LAYERED);
            value = Alpha;
        }
        setAlpha(hWnd, value);
        return true;
    } catch (const Overflow &) {
        return false;
    }
}

bool SetWindowTopmost(HWND hWnd, bool &Topmost)
{
    // SWP_NOSIZE and SWP_NOMOVE make the zero position and size ignored. Nothing here throws, so
    // the result is always true.
    user32().SetWindowPos(hWnd, Topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
}

bool FadeWindow(HWND hWnd, int startAlpha, int endAlpha, int stepping)
{
    // A plain cast with no range check. The normalised values stay in these locals and never reach
    // the caller.
    std::int16_t s = std::int16_t(startAlpha), e = std::int16_t(endAlpha);
    std::int32_t st = stepping;
    return FadeWindow(hWnd, s, e, st);
}

bool SetWindowOpacity(HWND hWnd, int alpha)
{
    std::int16_t a = std::int16_t(alpha);
    return SetWindowOpacity(hWnd, a);
}

bool SetWindowTopmost(HWND hWnd, int topmost)
{
    bool t = topmost != 0;
    return SetWindowTopmost(hWnd, t);
}

}   // namespace modWindowFunctions
