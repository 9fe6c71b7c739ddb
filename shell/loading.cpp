// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "loading.h"

#include "assets/art.h"
#include "desktop.h"
#include "platform/controls.h"
#include "platform/dispatch.h"

using namespace platform;

Loading::Loading() : Form(QStringLiteral("Loading"))
{
    designWindow(QStringLiteral("Form2"), BorderStyle::None, 9990, 6255, StartPosition::Manual, Qt::black);
    setMaximised(true);
    window()->setWindowIcon(art::applicationIcon());
    window()->setAccessibleName(QStringLiteral("Démarrage de Syrel"));

    // Ticks once a second; each tick reads the player's status in Timer1_Timer.
    Timer1 = new Timer(window(), QStringLiteral("Timer1"), 1000);
    onEvent(Timer1, &Timer::tick, this, &Loading::Timer1_Timer, "Loading.Timer1_Timer");

    auto *p = new WindowsMediaPlayer(window(), QStringLiteral("WindowsMediaPlayer1"));
    WindowsMediaPlayer1 = p;
    placeTwips(p, 630, 405, 8370, 5520);
    // With autoStart and a play count of 1, the clip plays once as soon as its URL is set below.
    p->autoStart = true;
    p->playCount = 1;
    p->inert.uiMode = QStringLiteral("none");
    p->stretchToFit = false;
    p->inert.windowlessVideo = true;
    p->setPlayerEnabled(false);
    p->inert.enableContextMenu = false;
    p->inert.enableErrorDialogs = false;
    p->setVolume(50);
    p->setMute(false);
    p->inert.rate = 1.0;
    p->inert.balance = 0;
    p->inert.currentPosition = 0.0;
    p->inert.invokeURLs = true;
    p->inert.currentMarker = 0;
    // Every setting is made before setURL, so the clip starts with them already in place.
    p->setFullScreen(true);
    p->setURL(QStringLiteral("Boot.avi"));   // autoStart: playback starts with the player
}

void Loading::Timer1_Timer()
{
    // Both reads happen on every tick, before anything is decided.
    const bool paused = WindowsMediaPlayer1->status() == QStringLiteral("Pause");
    // The status is compared as the exact text the player reports, in French.
    const bool stopped = WindowsMediaPlayer1->status() == QStringLiteral("Arrêté");
    // Either status ends the boot clip. The desktop is shown before this form is unloaded, so a
    // window stays up throughout. Any other status, such as while playing, leaves the timer to
    // look again a second later.
    if (paused || stopped) {
        Forms::show<Desktop>();
        Forms::unload<Loading>();
    }
}
