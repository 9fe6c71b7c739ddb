// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "awake.h"

#include "x11/display.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {

namespace {
const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");

int g_holds = 0;
// The screensaver's cookie for our inhibition; 0 while none is granted.
uint g_cookie = 0;
bool g_asking = false;   // an Inhibit call is on its way

void uninhibit()
{
    if (g_cookie == 0)
        return;
    QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("UnInhibit"));
    m << g_cookie;
    g_cookie = 0;
    QDBusConnection::sessionBus().send(m);
}

// Asynchronous: a screensaver that is slow to answer never holds the
// interface.  The answer may find the holds gone meanwhile.
void inhibit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || g_asking || g_cookie != 0)
        return;
    QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Inhibit"));
    m << QCoreApplication::applicationName() << QStringLiteral("Playing a video");
    g_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        g_asking = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            return;   // no screensaver service: the X server's own is suspended
        g_cookie = reply.value();
        if (g_holds == 0)
            uninhibit();
    });
}

}   // namespace

void StayAwake::hold(bool on)
{
    if (on == m_on || (on && !QCoreApplication::instance()))
        return;
    m_on = on;
    g_holds += on ? 1 : -1;
    if (g_holds == (on ? 1 : 0)) {
        suspendScreenSaver(on);
        on ? inhibit() : uninhibit();
    }
}

}   // namespace platform
