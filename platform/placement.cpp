// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// Where a form's window stands: its place in twips on the frame the window
// manager really draws (learnt, asked for, or assumed), the first place it
// takes, and the window manager asked again when it put the window
// elsewhere.  Apart from the window lifecycle (forms.cpp), which calls it.

#include "forms.h"

#include "kernel32.h"
#include "twips.h"
#include "x11/wmhints.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {
QMargins g_seenToolFrame;   // learnt from a framed tool window
bool g_seenToolFrameValid = false;
QMargins g_assumedFrame;   // what tests pretend
bool g_assumedFrameValid = false;
bool g_askedForFrame = false;   // the window manager has been asked once
}   // namespace

QMargins Form::frameMargins() const
{
    if (m_border == BorderStyle::None)
        return {};
    const QRect outer = m_window->frameGeometry(), inner = m_window->geometry();
    if (placedOnlyAtMap()) {
        // Qt sees no frame there (or the frame window, shadow and all): the
        // one drawn is read once, from the first framed window on screen.
        if (!g_seenToolFrameValid && m_window->isVisible())
            if (const std::optional<QMargins> drawn = drawnFrame(m_window)) {
                g_seenToolFrame = *drawn;
                g_seenToolFrameValid = true;
            }
    } else if (outer != inner) {
        QMargins seen(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                      outer.bottom() - inner.bottom());
        if (const std::optional<QMargins> told = toldFrame(m_window); told && !told->isNull())
            seen = *told;
        g_seenToolFrame = seen;
        g_seenToolFrameValid = true;
        return seen;
    } else if (m_window->isVisible()) {
        // Qt may still hold a frame of none that the window manager told
        // before it drew one.
        if (const std::optional<QMargins> told = toldFrame(m_window); told && !told->isNull()) {
            g_seenToolFrame = *told;
            g_seenToolFrameValid = true;
            return *told;
        }
    }
    if (g_assumedFrameValid)
        return g_assumedFrame;
    if (g_seenToolFrameValid)
        return g_seenToolFrame;
    if (frameIntervalMs() <= 0)
        return {};
    // The window manager tells the frame it will draw before the window is mapped.
    if (!g_askedForFrame) {
        g_askedForFrame = true;
        if (const std::optional<QMargins> told = askFrameExtents(m_window)) {
            g_seenToolFrame = *told;
            g_seenToolFrameValid = true;
            return *told;
        }
    }
    // A small title bar and thin borders, when it does not say.
    return QMargins(1, 20, 1, 1);
}

void Form::setAssumedFrame(const QMargins &margins)
{
    g_assumedFrame = margins;
    g_assumedFrameValid = !margins.isNull();
}

void Form::forgetLearntFrame()
{
    g_seenToolFrameValid = false;
    g_askedForFrame = false;
}

namespace {
bool framedBySystem(const QWidget *w) { return w->frameGeometry() != w->geometry(); }
}   // namespace

bool Form::placedOnlyAtMap() { return frameIntervalMs() > 0 && !wmKnowsWindowTypes(); }

QPoint Form::clientAtStart(QPoint frame, const QMargins &m) const
{
    // weston puts its drawn frame's corner where the client area stood.
    if (placedOnlyAtMap() && !m_window->isVisible())
        return frame;
    return frame + QPoint(m.left(), m.top());
}

QPoint Form::clientNow() const
{
    // weston moves a frame without telling the window (Qt's idea of the
    // place stays behind): the place it was mapped at, where weston keeps
    // it, or else (weston placed it) the server's word.
    if (placedOnlyAtMap() && m_window->isVisible()) {
        if (m_mappedAt) {
            const QMargins m = frameMargins();
            return *m_mappedAt + QPoint(m.left(), m.top());
        }
        if (const std::optional<QPoint> at = clientOnScreen(m_window))
            return *at;
    }
    return m_window->geometry().topLeft();
}

int Form::Left() const
{
    const int px = clientNow().x() - frameMargins().left() - screenOrigin().x();
    return px == m_twipsPosPixels.x() ? m_twipsPos.x() : toTwipsX(px);
}
int Form::Top() const
{
    const int px = clientNow().y() - frameMargins().top() - screenOrigin().y();
    return px == m_twipsPosPixels.y() ? m_twipsPos.y() : toTwipsY(px);
}
int Form::Width() const
{
    const QMargins m = frameMargins();
    return toTwipsX(m_window->width() + m.left() + m.right());
}
int Form::Height() const
{
    const QMargins m = frameMargins();
    return toTwipsY(m_window->height() + m.top() + m.bottom());
}

void Form::setLeft(int twips) { Move(twips, Top()); }
void Form::setTop(int twips) { Move(Left(), twips); }

void Form::Move(int left, int top)
{
    m_placed = true;
    m_twipsPos = QPoint(left, top);
    m_twipsPosPixels = QPoint(toPixelsX(left), toPixelsY(top));
    const QMargins m = frameMargins();
    const QPoint frame = m_twipsPosPixels + screenOrigin();
    m_wantedFrame = frame;
    m_centred = false;
    if (mapAnewAt(frame))
        return;
    if ((m_window->isVisible() && framedBySystem(m_window)) || m.isNull()) {
        m_window->move(frame);   // the window system places the frame
    } else {
        // Not framed yet: place the client area where the frame will leave it.
        m_window->setGeometry(QRect(clientAtStart(frame, m), m_window->size()));
    }
}

bool Form::mapAnewAt(QPoint frame)
{
    // weston moves no mapped window, and puts one mapped again where it
    // stands inside its frame; a new X window is placed where it stands as
    // it is mapped. Not one holding X windows of its own (a clip's
    // pictures), which would go with it.
    if (!placedOnlyAtMap() || !m_window->isVisible() || m_maximised || hasChildWindows(m_window))
        return false;
    const QMargins m = frameMargins();
    if (clientNow() == frame + QPoint(m.left(), m.top()))
        return true;
    const bool active = m_window->isActiveWindow();
    m_window->hide();
    m_window->dropNativeWindow();
    m_window->move(clientAtStart(frame, m));
    makeVisible(active);
    return true;
}

void Form::keepPlaced()
{
    if (!m_wantedFrame || m_maximised || !m_window->isVisible() || m_corrections >= 3 || !m_shown.isValid() ||
        m_shown.hasExpired(3000))
        return;
    // A frame is judged once the window manager has drawn it. (One that
    // places windows only as they are mapped is not asked again: the frame
    // is only learnt there, for the next windows.)
    if (placedOnlyAtMap()) {
        frameMargins();
        return;
    }
    if (m_border != BorderStyle::None && !framedBySystem(m_window) && toldFrame(m_window).value_or(QMargins()).isNull())
        return;
    const QMargins m = frameMargins();
    QPoint frame = *m_wantedFrame;
    if (m_centred) {   // on the frame the window manager really drew
        const QSize screen = screenPixels(), outer = m_window->size().grownBy(m);
        frame = screenOrigin() + QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
    }
    const QPoint client = frame + QPoint(m.left(), m.top());
    if (m_window->geometry().topLeft() == client)
        return;
    ++m_corrections;
    if (!moveAsUser(m_window, client))
        m_corrections = 3;   // nothing more to ask
}

void Form::placeAtStart()
{
    if (m_placed)
        return;
    m_placed = true;
    const QSize screen = screenPixels();
    const QPoint origin = screenOrigin();
    // With several monitors the window system would pick one by its own
    // rules (the first, or the one under the mouse): keep to the primary.
    const bool severalScreens = QGuiApplication::screens().size() > 1;
    if (m_maximised) {
        m_window->setFixedSize(screen);
        m_window->move(origin);
    } else if (m_start == StartPosition::CenterScreen || (m_start == StartPosition::WindowsDefault && severalScreens)) {
        const QMargins m = frameMargins();
        const QSize outer = m_window->size().grownBy(m);
        const QPoint frame((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
        m_window->setGeometry(QRect(clientAtStart(origin + frame, m), m_window->size()));
        m_wantedFrame = origin + frame;
        m_centred = true;
    } else if (m_start == StartPosition::Manual) {
        Move(0, 0);   // the frame's corner at the screen's corner
        m_placed = true;
    }
}

}   // namespace platform
