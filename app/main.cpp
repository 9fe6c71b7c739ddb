// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// Syrel: starts with the boot window; the run ends by itself when the
// last window has been unloaded.

#include "app/commandline.h"
#include "app/session.h"
#include "assets/art.h"
#include "dock/dock.h"
#include "media/gstengine.h"
#include "platform/fonts.h"
#include "platform/forms.h"
#include "shell/loading.h"

#include <QApplication>
#include <QSessionManager>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Address space a run takes at its peak is about 380 MB (the viewer open);
// under a lower limit Qt's and GStreamer's threads cannot start, and
// drawing would wait for them for ever.  Said up front instead.
constexpr rlim_t NeededMb = 512;

// The limit in MB when it is below what a run needs, else 0.
rlim_t tooLittleAddressSpace()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= NeededMb << 20)
        return 0;
    return std::max<rlim_t>(limit.rlim_cur >> 20, 1);
}

// A toy is not brought back at the next login: the session manager is told
// so whenever it asks the program to save itself.
void neverRestart(QSessionManager &manager) { manager.setRestartHint(QSessionManager::RestartNever); }

// The desktop's session ending (the session manager's "die") reaches the
// program as a request to quit: it shuts down the way the exit icon does,
// every window's unload step run, and the run ends when the last has gone.
class QuitAsShutdown : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
            return false;
        const auto shutDown = [] { Dock::ShutDown(); };
        QMetaObject::invokeMethod(this, shutDown, Qt::QueuedConnection);
        return true;
    }
};
}   // namespace

int main(int argc, char *argv[])
{
    // glibc gives each thread that allocates an arena of its own, up to
    // eight a core, each reserving 64 MB of address space: about 1.1 GB at
    // the viewer for 80 MB used, so a memory limit (ulimit -v) ran out.
    // Two are plenty for one interface thread and a clip's few threads.
    mallopt(M_ARENA_MAX, 2);
    // Answered without a display, and while a session runs.
    if (const int status = commandline::handle(argc, argv); status >= 0)
        return status;
    if (const rlim_t mb = tooLittleAddressSpace()) {
        std::fprintf(stderr,
                     "Syrel needs at least %llu MB of address space; the memory limit (ulimit -v) is %llu MB.\n",
                     static_cast<unsigned long long>(NeededMb), static_cast<unsigned long long>(mb));
        return 1;
    }
    // Placing windows and setting their opacity need X11: on Wayland, XWayland,
    // whatever the session asks of Qt. Only tests ask for the offscreen platform.
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt would abort with a hint about reinstalling; say what is really missing.
    const bool x11 = qgetenv("QT_QPA_PLATFORM").startsWith("xcb");
    const session::Claim claim = x11 ? session::claim() : session::Claim::Ours;
    if (claim == session::Claim::NoDisplay) {
        std::fputs("Syrel needs a graphical display (X11, or Wayland through XWayland).\n", stderr);
        return 1;
    }
    if (claim == session::Claim::Taken) {
        std::fputs("Syrel is already running\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Syrel"));
    QApplication::setDesktopFileName(QStringLiteral(SYREL_APP_ID));
    QApplication::setWindowIcon(art::applicationIcon());
    // Hidden windows come and go; only the window model decides when the run is over.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, neverRestart);
    QObject::connect(&app, &QGuiApplication::saveStateRequest, neverRestart);
    QuitAsShutdown quitAsShutdown;
    app.installEventFilter(&quitAsShutdown);
    platform::installFontSubstitutes();
    platform::Forms::setOnAllUnloaded([] { QCoreApplication::exit(0); });
    media::install();
    platform::Forms::show<Loading>();
    const int status = app.exec();
    // No clip's thread may run on while the program's objects go.  One
    // stuck in a call that never returns is left to the system.
    if (!media::finish(std::chrono::seconds(1))) {
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
