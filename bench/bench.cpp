// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// Timings and costs of the run on a real display (run it under X or Xvfb,
// or through bench/run.sh).  Prints one table, with a peer where there is
// one, measured side by side in the same run:
//   - process start to the first boot-clip frame, against Qt's own player
//     (syrel-qtplayer) opening the same clip; fresh processes, alternating;
//   - CPU while the world viewer plays, against ffmpeg decoding as many frames;
//   - CPU at rest with the dock and both consoles open;
//   - peak memory with the viewer playing, and of the program itself;
//   - boot end to the dock, the transition strip's 200 ticks, the fades as
//     the X server receives them, the three virtualisation pauses.
//
// The same program is also the Syrel side of the process measures:
//   syrel-bench --first-frame     starts as the program does, reports the first boot-clip frame
//   syrel-bench --viewer SECONDS  plays the world viewer, reports SECONDS of it
//   syrel-bench --rest SECONDS    desktop, dock and both consoles, idle
//   syrel-bench --timings         the in-process timings and the fades only
//   syrel-bench --switches [--busy]  the clip-switch rows alone; --busy: beside a spinning process per core

#include "testkit/proc.h"

#include "assets/art.h"
#include "console/debugger.h"
#include "console/scanner.h"
#include "dock/dock.h"
#include "media/gstengine.h"
#include "platform/controls.h"
#include "platform/dispatch.h"
#include "platform/fonts.h"
#include "platform/forms.h"
#include "platform/kernel32.h"
#include "platform/mediaplayer.h"
#include "shell/desktop.h"
#include "shell/loading.h"
#include "common/modwindowfunctions.h"
#include "shell/processing.h"
#include "common/variables.h"
#include "viewer/video.h"
#include "testkit/wait.h"
#include "testkit/xwatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <optional>
#include <string>
#include <csignal>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

extern char **environ;

namespace {
QElapsedTimer g_clock;
double now() { return g_clock.nsecsElapsed() / 1e6; }

// Waits, with the event loop running, until done() or the limit.
bool waitFor(const std::function<bool()> &done, int limitMs) { return testkit::waitFor(done, limitMs, 2); }

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---------------------------------------------------------------- table --

struct Row {
    std::string what;
    double value = NAN;
    std::string unit;
    double peer = NAN;   // NAN: no peer, or (with peerWhy) none measured
    double ratio = NAN;
    std::string goal;
    std::optional<bool> met;
    std::string why, peerWhy;   // why there is no figure
};
std::vector<Row> g_rows;
std::vector<std::string> g_notes;

void row(const std::string &what, double value, const std::string &unit, const std::string &goal,
         std::optional<bool> met = std::nullopt, double peer = NAN)
{
    Row r{what, value, unit, peer, NAN, goal, met, {}, {}};
    if (!std::isnan(peer) && peer > 0)
        r.ratio = value / peer;
    g_rows.push_back(r);
}

void note(const std::string &text) { g_notes.push_back(text); }

// Why the last row has no figure, or its peer none, should it have none:
// every row shows a figure or the reason it has none.
void unless(const std::string &why, const std::string &peerWhy = {})
{
    Row &r = g_rows.back();
    if (std::isnan(r.value))
        r.why = why;
    if (std::isnan(r.peer))
        r.peerWhy = peerWhy;
}

std::string number(double v, const std::string &unit)
{
    if (std::isnan(v))
        return unit.empty() ? "-" : "n/a";
    char b[48];
    std::snprintf(b, sizeof b, std::fabs(v) >= 100 || unit == "MB" ? "%.0f %s" : "%.1f %s", v, unit.c_str());
    if (unit == "%" || unit == "s")
        std::snprintf(b, sizeof b, unit == "%" ? "%.2f %s" : "%.3f %s", v, unit.c_str());
    return b;
}

void printTable()
{
    auto line = [](const std::string &a, const std::string &b, const std::string &c, const std::string &d,
                   const std::string &e, const std::string &f) {
        std::printf("| %-46s | %11s | %11s | %6s | %-24s | %-3s |\n", a.c_str(), b.c_str(), c.c_str(), d.c_str(),
                    e.c_str(), f.c_str());
    };
    line("measure", "Syrel", "peer", "ratio", "goal", "met");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(13, '-').c_str(),
                std::string(13, '-').c_str(), std::string(8, '-').c_str(), std::string(26, '-').c_str(),
                std::string(5, '-').c_str());
    std::vector<std::string> reasons;
    const auto figure = [&](double v, const std::string &unit, const std::string &what, const std::string &why) {
        if (!std::isnan(v))
            return number(v, unit);
        reasons.push_back("[" + std::to_string(reasons.size() + 1) + "] " + what.substr(what.find_first_not_of(' ')) +
                          ": " + (why.empty() ? std::string("not measured") : why));
        return "n/a [" + std::to_string(reasons.size()) + "]";
    };
    for (const Row &r : g_rows) {
        char ratio[16] = "";
        if (!std::isnan(r.ratio))
            std::snprintf(ratio, sizeof ratio, "%.2fx", r.ratio);
        const std::string value = figure(r.value, r.unit, r.what, r.why);
        const std::string peer =
            std::isnan(r.peer) && r.peerWhy.empty() ? "" : figure(r.peer, r.unit, r.what + " (peer)", r.peerWhy);
        line(r.what, value, peer, ratio, r.goal, r.met ? (*r.met ? "yes" : "NO") : "");
    }
    for (const std::string &n : reasons)
        std::printf("  %s\n", n.c_str());
    for (const std::string &n : g_notes)
        std::printf("  %s\n", n.c_str());
}

// -------------------------------------------------------------- machine --

std::string cpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown CPU";
}

std::string gstreamerVersion()
{
    // The one the player's engine links; asked at run time so that the
    // bench needs no GStreamer headers.
    void *lib = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!lib)
        return "not found";
    using Version = void (*)(unsigned *, unsigned *, unsigned *, unsigned *);
    auto version = reinterpret_cast<Version>(dlsym(lib, "gst_version"));
    std::string text = "unknown";
    if (version) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        version(&a, &b, &c, &d);
        text = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
    }
    dlclose(lib);
    return text;
}

void printMachine()
{
    utsname u{};
    uname(&u);
    const QScreen *s = QGuiApplication::primaryScreen();
    std::printf("machine: %s, %u cores, Qt %s, GStreamer %s, Linux %s; screen %dx%d at %.0f Hz (%s)\n",
                cpuModel().c_str(), std::thread::hardware_concurrency(), qVersion(), gstreamerVersion().c_str(),
                u.release, s ? s->size().width() : 0, s ? s->size().height() : 0, s ? s->refreshRate() : 0.0,
                qPrintable(QGuiApplication::platformName()));
}

// ------------------------------------------------ the Syrel side, alone --

// As app/main.cpp starts the program.
void startLikeTheProgram()
{
    QApplication::setApplicationName(QStringLiteral("Syrel"));
    QApplication::setDesktopFileName(QStringLiteral("syrel"));
    QApplication::setWindowIcon(art::applicationIcon());
    qApp->setQuitOnLastWindowClosed(false);
    installFontSubstitutes();
}

int firstFrameMode(QApplication &app)
{
    startLikeTheProgram();
    Forms::show<Loading>();
    QObject::connect(Forms::find<Loading>()->WindowsMediaPlayer1, &WindowsMediaPlayer::frameShown, [] {
        testkit::report("frame");
        std::_Exit(0);   // only the first frame is of interest: skip the teardown
    });
    QTimer::singleShot(15000, [] {
        testkit::report("failed");
        std::_Exit(1);
    });
    return app.exec();
}

int viewerMode(QApplication &app, int seconds)
{
    startLikeTheProgram();
    Forms::show<Video>();
    WindowsMediaPlayer *player = Forms::find<Video>()->WindowsMediaPlayer1(1);
    int frames = -1;
    QTimer window;
    window.setSingleShot(true);
    window.setTimerType(Qt::PreciseTimer);
    QObject::connect(&window, &QTimer::timeout, [&] { testkit::report("done", frames); });
    QObject::connect(player, &WindowsMediaPlayer::frameShown, [&] {
        if (++frames == 0) {
            testkit::report("playing");
            window.start(seconds * 1000);
        }
    });
    QTimer::singleShot(15000, [&] {
        if (frames < 0)
            testkit::report("failed");
    });
    return app.exec();   // killed by the bench once it has read its figures
}

int restMode(QApplication &app, int seconds)
{
    startLikeTheProgram();
    // As after start-up: the desktop, its strip bringing the dock, then the consoles.
    Forms::show<Desktop>();
    QTimer strip;
    QObject::connect(&strip, &QTimer::timeout, [&] {
        if (Forms::isLoaded<Processing>() || !Forms::isLoaded<Dock>())
            return;
        strip.stop();
        Forms::show<Debugger>();
        Forms::show<Scanner>();
        // Settled: shown, framed, painted, fonts loaded.
        QTimer::singleShot(2000, [seconds] {
            testkit::report("ready");
            QTimer::singleShot(seconds * 1000, [] { testkit::report("done"); });
        });
    });
    strip.start(50);
    return app.exec();
}

// ------------------------------------------------------- the measures --

std::string selfPath()
{
    char b[4096];
    const ssize_t n = readlink("/proc/self/exe", b, sizeof b - 1);
    return n > 0 ? std::string(b, size_t(n)) : std::string("./syrel-bench");
}

std::string besideSelf(const char *name)
{
    const std::string self = selfPath();
    return self.substr(0, self.rfind('/') + 1) + name;
}

std::string clip(const char *name) { return besideSelf(name); }

void pauseBetweenRuns() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// Launch to first frame, in ms; NAN when no frame came within the limit
// (generous: a busy machine is slow, not stalled).
constexpr int FirstFrameLimitMs = 20000;
double firstFrame(const std::vector<std::string> &argv)
{
    testkit::Child c(argv);
    double at = 0;
    const bool seen = c.waitFor("frame", FirstFrameLimitMs, &at);
    c.finish(true);
    pauseBetweenRuns();
    return seen ? at - c.started() : NAN;
}

// A run that stalls (no frame at all) is run again, twice at most; stalls counts them.
double firstFrameRetried(const std::vector<std::string> &argv, int &stalls)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const double ms = firstFrame(argv);
        if (!std::isnan(ms))
            return ms;
        ++stalls;
    }
    return NAN;
}

void measureFirstFrame()
{
    const std::vector<std::string> syrel{selfPath(), "--first-frame"};
    const std::vector<std::string> peer{besideSelf("syrel-qtplayer"), clip("Boot.avi")};
    // One of each first, not counted: the plugin registry and the page cache.
    int syrelStalls = 0, peerStalls = 0;
    firstFrameRetried(syrel, syrelStalls);
    firstFrameRetried(peer, peerStalls);
    syrelStalls = peerStalls = 0;
    std::vector<double> s, q;
    for (int i = 0; i < 5; ++i) {
        s.push_back(firstFrameRetried(syrel, syrelStalls));
        q.push_back(firstFrameRetried(peer, peerStalls));
    }
    const auto drop = [](std::vector<double> &v) {
        v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    };
    drop(s), drop(q);
    const double ms = median(s), mq = median(q);
    row("process start to first boot-clip frame", ms, "ms", "ratio <= 1.5x",
        !std::isnan(ms) && !std::isnan(mq) ? std::optional<bool>(ms <= 1.5 * mq) : std::optional<bool>(false), mq);
    const std::string none =
        "no frame within " + std::to_string(FirstFrameLimitMs / 1000) + " s in any of 5 runs, each tried 3 times";
    unless(none, none);
    char b[400];
    std::snprintf(b, sizeof b,
                  "first frame: medians of 5 fresh processes each, alternating, from just before the launch to the "
                  "frame reaching the widget (Syrel: syrel-bench --first-frame, started as app/main.cpp starts; "
                  "peer: syrel-qtplayer, QMediaPlayer + QVideoWidget maximised on Boot.avi); runs stalled with no "
                  "frame in %d s and run again: Syrel %d, peer %d",
                  FirstFrameLimitMs / 1000, syrelStalls, peerStalls);
    note(b);
}

struct FfmpegRun {
    double cpu = NAN;   // s
    long maxRssKb = 0;
};
const char *const FfmpegFailed = "ffmpeg did not start or did not decode the clip to its end";

// The floor: ffmpeg decoding the clip (video and sound) and making each
// frame RGB at the viewer's picture size, bilinear, as the viewer must.
// Paced: reading the clip at its own speed (-re), as a player must.  Not
// scaled: decoding alone, the frames left as they come (the limit any
// player pays).
FfmpegRun ffmpegDecodeAndScale(const std::string &file, int frames, bool paced = false, bool scaled = true)
{
    std::vector<std::string> argv{"ffmpeg",       "-nostdin", "-hide_banner", "-loglevel", "error",
                                  "-stream_loop", "-1",       "-i",           file,        "-map",
                                  "0:v",          "-map",     "0:a?",         "-frames:v", std::to_string(frames)};
    if (scaled)
        argv.insert(argv.end(), {"-vf", "scale=656:492:flags=bilinear,format=bgr0"});
    argv.insert(argv.end(), {"-f", "null", "-"});
    if (paced)
        argv.insert(argv.begin() + 1, "-re");
    testkit::Child c(argv);
    if (!c.ok())
        return {};
    const rusage u = c.finish(false);
    if (!c.succeeded())
        return {};
    return {testkit::rusageSeconds(u), u.ru_maxrss};
}

// A player run: CPU and frames over SECONDS from its first frame on, and its peak memory.
struct PlayRun {
    double cpu = NAN, wall = NAN, frames = 0;
    double xcpu = 0;   // the X server's meanwhile: the copies a player's drawing moves into it
    double total() const { return cpu + xcpu; }
    long hwmKb = -1;
    std::string why;   // when there are no figures
};

// CPU seconds between two readings of a live process; NAN when one failed.
double cpuBetween(double c0, double c1) { return c0 >= 0 && c1 >= c0 ? c1 - c0 : NAN; }

// The X server's CPU so far (run.sh names it), 0 when unknown: a player's
// pictures cost there too, and more or less of it by how they are drawn.
double xServerCpu()
{
    const QByteArray pid = qgetenv("SYREL_XSERVER_PID");
    const double cpu = pid.isEmpty() ? -1 : testkit::cpuSeconds(pid_t(pid.toInt()));
    return cpu >= 0 ? cpu : 0;
}

PlayRun playFor(const std::vector<std::string> &argv, int seconds, const std::vector<std::string> &env = {})
{
    PlayRun run;
    const int limitMs = 30000;
    testkit::Child c(argv, env);
    if (!c.ok()) {
        run.why = argv[0] + " could not be started";
    } else if (!c.waitFor("playing", limitMs)) {
        run.why = "no first picture within " + std::to_string(limitMs / 1000) + " s";
    } else {
        const double c0 = testkit::cpuSeconds(c.pid()), x0 = xServerCpu();
        const double w0 = testkit::monotonicMs();
        if (c.waitFor("done", seconds * 1000 + limitMs, nullptr, &run.frames)) {
            run.cpu = cpuBetween(c0, testkit::cpuSeconds(c.pid()));
            run.xcpu = xServerCpu() - x0;
            run.wall = (testkit::monotonicMs() - w0) / 1000;
            run.hwmKb = testkit::statusKb(c.pid(), "VmHWM");
            if (std::isnan(run.cpu))
                run.why = "its CPU time could not be read from /proc";
        } else {
            run.why = "it did not end its " + std::to_string(seconds) + " s of playing within " +
                      std::to_string(seconds + limitMs / 1000) + " s";
        }
    }
    c.finish(true);
    pauseBetweenRuns();
    return run;
}

// A player that says nothing: CPU over SECONDS after it has settled.
PlayRun playSilentFor(const std::vector<std::string> &argv, int settleMs, int seconds)
{
    PlayRun run;
    testkit::Child c(argv);
    if (!c.ok()) {
        run.why = argv[0] + " could not be started";
        return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const double c0 = testkit::cpuSeconds(c.pid()), x0 = xServerCpu();
    const double w0 = testkit::monotonicMs();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    run.cpu = cpuBetween(c0, testkit::cpuSeconds(c.pid()));
    run.xcpu = xServerCpu() - x0;
    // Still running at the end: a player that gave up is not measured.
    if (!std::isnan(run.cpu) && waitpid(c.pid(), nullptr, WNOHANG) == 0) {
        run.wall = (testkit::monotonicMs() - w0) / 1000;
        run.hwmKb = testkit::statusKb(c.pid(), "VmHWM");
    } else {
        run.cpu = NAN;
        run.why = argv[0] + " ended before its " + std::to_string(seconds) + " s were up";
    }
    c.finish(true);
    pauseBetweenRuns();
    return run;
}

void measureViewer()
{
    const int seconds = 20;
    // Three runs, the median taken: one run alone strays by a tenth here.
    std::vector<PlayRun> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(playFor({selfPath(), "--viewer", std::to_string(seconds)}, seconds));
    std::sort(runs.begin(), runs.end(), [](const PlayRun &a, const PlayRun &b) {
        return std::isnan(b.cpu) || (!std::isnan(a.cpu) && a.total() < b.total());
    });
    PlayRun syrel = runs[1];
    for (const PlayRun &r : runs)
        syrel.hwmKb = std::max(syrel.hwmKb, r.hwmKb);
    // mpv's own player as it comes (its default video output; no sound
    // device, as the bench's display has none), at the viewer's size; and
    // for reference with its plain X11 output and a bilinear scaler.
    const std::vector<std::string> mpvArgs{
        "mpv",       "--no-config",        "--really-quiet", "--loop-file=inf",
        "--ao=null", "--geometry=656x492", "--no-osc",       "--no-input-default-bindings"};
    auto withClip = [&](std::vector<std::string> args, std::vector<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(clip("Syrel.avi"));
        return args;
    };
    const PlayRun mpv = playSilentFor(withClip(mpvArgs, {}), 1500, seconds);
    const PlayRun mpvX11 =
        playSilentFor(withClip(mpvArgs, {"--vo=x11", "--hwdec=no", "--sws-scaler=bilinear"}), 1500, seconds);
    PlayRun qt;
    const std::string qtPlayer = besideSelf("syrel-qtplayer");
    if (access(qtPlayer.c_str(), X_OK) == 0) {
        const std::vector<std::string> qtArgs{qtPlayer, clip("Syrel.avi"), std::to_string(seconds)};
        qt = playFor(qtArgs, seconds);
        if (std::isnan(qt.cpu)) {   // Qt's player now and then stalls before its first frame
            qt = playFor(qtArgs, seconds);
            if (std::isnan(qt.cpu))
                qt.why = "Qt's player, twice: " + qt.why;
        }
    } else {
        qt.why = "syrel-qtplayer is not built (Qt Multimedia missing)";
    }

    // ffmpeg decodes and scales as many frames, with the sound track as the
    // viewer plays it; its own start-up (a run of one frame) is taken off.
    const int n = syrel.frames > 0 ? int(syrel.frames) : seconds * 25;
    std::vector<double> full, start, startAlone;
    long ffRssKb = 0;
    for (int i = 0; i < 5; ++i) {
        const FfmpegRun f = ffmpegDecodeAndScale(clip("Syrel.avi"), n);
        full.push_back(f.cpu);
        ffRssKb = std::max(ffRssKb, f.maxRssKb);
        start.push_back(ffmpegDecodeAndScale(clip("Syrel.avi"), 1).cpu);
        startAlone.push_back(ffmpegDecodeAndScale(clip("Syrel.avi"), 1, false, false).cpu);
    }
    const double floor = median(full) - median(start);
    // Paced runs take the clip's time: three of each, the median taken.
    std::vector<double> pacedRuns, aloneRuns;
    for (int i = 0; i < 3; ++i) {
        pacedRuns.push_back(ffmpegDecodeAndScale(clip("Syrel.avi"), n, true).cpu);
        aloneRuns.push_back(ffmpegDecodeAndScale(clip("Syrel.avi"), n, true, false).cpu);
    }
    const double paced = median(pacedRuns) - median(start);
    const double decodeAlone = median(aloneRuns) - median(startAlone);
    const std::string syrelWhy = "Syrel's viewer, in the median of 3 runs: " + syrel.why;
    const auto share = [](const PlayRun &r) { return std::isnan(r.cpu) ? NAN : r.total() / r.wall * 100; };
    const auto within = [](double v, double limit) {
        return std::optional<bool>(!std::isnan(v) && !std::isnan(limit) && v <= limit);
    };
    const double all = syrel.total();
    row("CPU, viewer looping Syrel.avi 20 s (with the X server's) vs ffmpeg decode+scale floor", all, "s",
        "ratio <= 2.0x", within(all, 2.0 * floor), floor);
    unless(syrelWhy, FfmpegFailed);
    row("  the same vs that ffmpeg work paced at the clip's speed (-re)", all, "s", "ratio <= 1.0x", within(all, paced),
        paced);
    unless(syrelWhy, FfmpegFailed);
    row("  the same vs ffmpeg decoding alone, paced (-re, no scale; reference)", all, "s", "", std::nullopt,
        decodeAlone);
    unless(syrelWhy, FfmpegFailed);
    row("  the same vs mpv's own player (with the X server's)", all, "s", "ratio <= 0.5x",
        within(all, 0.5 * mpv.total()), mpv.total());
    unless(syrelWhy, mpv.why);
    row("  the same vs mpv --vo=x11, bilinear (reference)", all, "s", "", std::nullopt, mpvX11.total());
    unless(syrelWhy, mpvX11.why);
    row("  the same, share of one core vs Qt's own player (reference)", share(syrel), "%", "", std::nullopt, share(qt));
    unless(syrelWhy, qt.why);
    row("peak resident memory, viewer playing (VmHWM)", syrel.hwmKb > 0 ? syrel.hwmKb / 1024.0 : NAN, "MB", "<= 120 MB",
        syrel.hwmKb > 0 ? std::optional<bool>(syrel.hwmKb <= 120 * 1024) : std::optional<bool>(false),
        qt.hwmKb > 0 ? qt.hwmKb / 1024.0 : NAN);
    unless(syrel.hwmKb > 0 || syrel.why.empty() ? "VmHWM could not be read from /proc" : syrelWhy,
           qt.why.empty() ? "VmHWM could not be read from /proc" : qt.why);
    char b[1200];
    std::snprintf(
        b, sizeof b,
        "viewer CPU: user+sys of the whole process (all threads) from its first frame on, and of the X server "
        "meanwhile (%.2f s of it), %.1f s, "
        "%d frames shown (/proc/<pid>/stat, 10 ms ticks); floor: ffmpeg -stream_loop -1 -i Syrel.avi "
        "-frames:v %d -vf scale=656:492:flags=bilinear,format=bgr0 -f null -, video and PCM audio "
        "decoded, less a 1-frame run (its start-up, %.3f s); decoding alone: the same paced (-re) without -vf, "
        "less its own 1-frame run; paced runs: medians of 3; Syrel: median of 3 runs, peak memory the highest; "
        "ffmpeg: medians of 5; ffmpeg peak RSS %ld MB",
        syrel.xcpu, std::isnan(syrel.wall) ? 0.0 : syrel.wall, int(syrel.frames), n, median(start), ffRssKb / 1024);
    note(b);
    std::snprintf(b, sizeof b,
                  "mpv: --no-config --ao=null --loop-file=inf --geometry=656x492, its default video output, %.1f s "
                  "from 1.5 s after its start; memory peer: syrel-qtplayer, QMediaPlayer + QVideoWidget looping "
                  "Syrel.avi, %d frames",
                  std::isnan(mpv.wall) ? 0.0 : mpv.wall, int(qt.frames));
    note(b);
}

// The viewer's pictures in place against painted through Qt, on an
// unscaled screen and at 2x (Qt's scale factor: four times the pixels),
// the X server's CPU counted with the program's.
void measureScaledViewer()
{
    const int seconds = 10;
    for (const char *scale : {"1", "2"}) {
        PlayRun paths[2];
        for (int painted = 0; painted < 2; ++painted) {
            std::vector<PlayRun> runs;
            for (int i = 0; i < 3; ++i)
                runs.push_back(playFor({selfPath(), "--viewer", std::to_string(seconds)}, seconds,
                                       {std::string("QT_SCALE_FACTOR=") + scale, painted ? "SYREL_NO_XSHM=1" : ""}));
            std::sort(runs.begin(), runs.end(),
                      [](const PlayRun &a, const PlayRun &b) { return !(b.total() <= a.total()); });
            paths[painted] = runs[1];
        }
        const double inPlace = paths[0].total(), painted = paths[1].total();
        row(std::string("CPU, viewer ") + std::to_string(seconds) + " s at " + scale +
                "x, in place vs painted through Qt (program + X server)",
            inPlace, "s", "ratio <= 1.0x", std::optional<bool>(!std::isnan(inPlace) && inPlace <= painted), painted);
        unless(paths[0].why, paths[1].why);
        char b[300];
        std::snprintf(b, sizeof b, "viewer at %sx: in place %.2f s + X server %.2f s; painted %.2f s + X server %.2f s",
                      scale, paths[0].cpu, paths[0].xcpu, paths[1].cpu, paths[1].xcpu);
        note(b);
    }
}

// Other work on the machine, as `stress-ng --cpu N` started elsewhere would
// be: one spinning process per core, together in a session of their own
// (the scheduler shares the cores between sessions first).  Ended with the scope.
class BusyMachine {
public:
    explicit BusyMachine(bool on)
    {
        if (!on)
            return;
        // A process of its own, not a fork of this one: the bench's pages
        // stay its own (no copying on write for the interface thread).
        m_count = int(std::max(1u, std::thread::hardware_concurrency()));
        const std::string self = selfPath(), count = std::to_string(m_count);
        char *argv[] = {const_cast<char *>(self.c_str()), const_cast<char *>("--spin"),
                        const_cast<char *>(count.c_str()), nullptr};
        if (posix_spawn(&m_leader, self.c_str(), nullptr, nullptr, argv, environ) != 0) {
            m_leader = -1;
            m_count = 0;
        }
        waitFor([] { return false; }, 500);   // spinning and spread out before the first switch
    }
    ~BusyMachine()
    {
        if (m_leader <= 0)
            return;
        kill(-m_leader, SIGKILL);   // the whole session's group
        kill(m_leader, SIGKILL);
        waitpid(m_leader, nullptr, 0);
    }
    int count() const { return m_count; }
    BusyMachine(const BusyMachine &) = delete;
    BusyMachine &operator=(const BusyMachine &) = delete;

private:
    pid_t m_leader = -1;
    int m_count = 0;
};

double loadAverage()
{
    double one = NAN;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1)
            one = NAN;
        std::fclose(f);
    }
    return one;
}

// The real program as a user starts it, its peak resident memory from
// outside: with the desktop and the dock up, then with the viewer (opened
// from its dock icon) playing for SECONDS.
void measureProgramMemory(int seconds = 10)
{
    // xdotool's answer: the ids of the program's visible windows captioned
    // with one space (the dock, then the viewer too).
    auto captionedSpace = [](pid_t pid) {
        testkit::Child x({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name",
                          "^ [^[:alnum:]]*$"});
        std::vector<std::string> ids;
        for (std::string line; x.readLine(line, 5000);)
            ids.push_back(line);
        x.finish(false);
        return ids;
    };
    auto waitWindows = [&](pid_t pid, size_t n) {
        for (const double end = testkit::monotonicMs() + 30000; testkit::monotonicMs() < end;) {
            if (captionedSpace(pid).size() >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    long desktopKb = -1, viewerKb = -1;
    std::string why;
    testkit::Child p({besideSelf("syrel")});
    if (!p.ok()) {
        why = "syrel could not be started";
    } else if (!waitWindows(p.pid(), 1)) {
        why = "no dock within 30 s";
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        desktopKb = testkit::statusKb(p.pid(), "VmHWM");
        const std::vector<std::string> dock = captionedSpace(p.pid());
        // The viewer's icon, 47 x 38 px into the dock.
        testkit::Child click(
            {"xdotool", "mousemove", "--window", dock.empty() ? "0" : dock.front(), "47", "38", "click", "1"});
        click.finish(false);
        if (!waitWindows(p.pid(), 2)) {
            why = "no viewer within 30 s of a click on its icon";
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            viewerKb = testkit::statusKb(p.pid(), "VmHWM");
        }
    }
    p.finish(true);
    pauseBetweenRuns();
    const auto mb = [](long kb) { return kb > 0 ? kb / 1024.0 : NAN; };
    const auto met = [](long kb, int limitMb) { return std::optional<bool>(kb > 0 && kb <= limitMb * 1024L); };
    row("peak resident memory, the program: desktop and dock (VmHWM)", mb(desktopKb), "MB", "<= 85 MB",
        met(desktopKb, 85));
    unless(why.empty() ? "VmHWM could not be read from /proc" : why);
    row("  the same, then " + std::to_string(seconds) + " s of the viewer", mb(viewerKb), "MB", "<= 95 MB",
        met(viewerKb, 95));
    unless(why.empty() ? "VmHWM could not be read from /proc" : why);
}

// Clip switches in the viewer, in this process: the longest the interface
// thread goes without turning (a 1 ms timer) within 1 s of each switch, and
// the time from the switch to the new clip's first picture.  Busy: the
// same beside one spinning process per core.
struct SwitchRun {
    bool busy = false;
    double p99 = NAN, medianGap = NAN, quietP99 = NAN, firstPicture = NAN;
    size_t missing = 0;
};

SwitchRun measureSwitches(bool busy)
{
    HandlerScope scope;
    Forms::show<Video>();
    Video &v = *Forms::find<Video>();
    WindowsMediaPlayer *player = v.WindowsMediaPlayer1(1);
    waitFor([&] { return !player->currentFrame().isNull(); }, 10000);
    waitFor([] { return false; }, 1000);
    const BusyMachine load(busy);

    // Each switch's longest gap, and what the interface thread did in it:
    // ran (its own work), waited for a core, or neither (asleep or blocked).
    struct Gap {
        double ms = 0, runMs = 0, waitMs = 0;
    };
    double lastTick = now(), switchedAt = -1, firstPicture = -1;
    testkit::ThreadTimes lastTimes = testkit::threadTimes();
    Gap longest;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double t = now();
        const testkit::ThreadTimes times = testkit::threadTimes();
        if (switchedAt >= 0 && t - switchedAt <= 1000 && t - lastTick > longest.ms)
            longest = {t - lastTick, times.runMs - lastTimes.runMs, times.waitMs - lastTimes.waitMs};
        lastTick = t;
        lastTimes = times;
    });
    QObject::connect(player, &WindowsMediaPlayer::frameShown, [&] {
        if (switchedAt >= 0 && firstPicture < 0)
            firstPicture = now() - switchedAt;
    });
    tick.start(1);
    using Handler = void (Video::*)();
    const Handler handlers[] = {&Video::Command3_Click, &Video::Command4_Click, &Video::Command5_Click,
                                &Video::Command6_Click, &Video::Command7_Click, &Video::Label7_Click,
                                &Video::Label8_Click};
    std::vector<Gap> gaps;
    std::vector<double> pictures, quiet;
    const int switches = 100;
    const double load0 = loadAverage();
    for (int i = 0; i < switches; ++i) {
        switchedAt = -1;                     // the clip before goes on showing pictures: not counted
        waitFor([] { return false; }, 20);   // a tick just before
        longest = {};
        firstPicture = -1;
        switchedAt = now();
        lastTick = std::min(lastTick, switchedAt);
        (v.*handlers[i % 7])();
        waitFor([&] { return now() - switchedAt >= 1000; }, 1100);
        gaps.push_back(longest);
        pictures.push_back(firstPicture < 0 ? NAN : firstPicture);
        if (i % 3 == 2) {   // now and then a second with no switch, for comparison
            longest = {};
            switchedAt = now();
            waitFor([&] { return now() - switchedAt >= 1000; }, 1100);
            quiet.push_back(longest.ms);
        }
    }
    const double load1 = loadAverage();
    tick.stop();
    Forms::reset();
    std::sort(gaps.begin(), gaps.end(), [](const Gap &x, const Gap &y) { return x.ms < y.ms; });
    const double p99 = gaps[std::min(gaps.size() - 1, size_t(std::ceil(0.99 * gaps.size())) - 1)].ms;
    std::vector<double> ms;
    for (const Gap &g : gaps)
        ms.push_back(g.ms);
    // The ten longest, taken apart.
    Gap worst;
    for (size_t i = gaps.size() - std::min<size_t>(10, gaps.size()); i < gaps.size(); ++i)
        worst = {worst.ms + gaps[i].ms, worst.runMs + gaps[i].runMs, worst.waitMs + gaps[i].waitMs};
    const size_t missing =
        size_t(std::count_if(pictures.begin(), pictures.end(), [](double x) { return std::isnan(x); }));
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(), [](double x) { return std::isnan(x); }),
                   pictures.end());
    char b[700];
    std::snprintf(b, sizeof b,
                  "clip switches%s: %d in the viewer (its seven clip handlers in turn, 1 s apart, and after every "
                  "third a second without one: %zu), a 1 ms precise timer on the interface thread; gap max %.1f ms; "
                  "the 10 longest gaps, %.0f ms in all: %.0f ms "
                  "the interface thread's own work, %.0f ms waiting for a core, %.0f ms asleep or blocked "
                  "(/proc/thread-self/schedstat); load average %.1f before, %.1f after%s",
                  busy ? ", machine busy" : "", switches, quiet.size(), gaps.back().ms, worst.ms, worst.runMs,
                  worst.waitMs, worst.ms - worst.runMs - worst.waitMs, load0, load1,
                  busy ? (", beside " + std::to_string(load.count()) +
                          " spinning processes, one per core, in a session of their own")
                             .c_str()
                       : "");
    note(b);
    std::sort(quiet.begin(), quiet.end());
    const double quietP99 = quiet.empty() ? NAN : quiet[size_t(std::ceil(0.99 * quiet.size())) - 1];
    return {busy, p99, median(ms), quietP99, median(pictures), missing};
}

// The clip-switch rows, idle and busy side by side (either may be left out).
void switchRows(const std::vector<SwitchRun> &runs)
{
    const auto goal = [](double limit) { return "<= " + std::to_string(int(limit)) + " ms"; };
    const auto name = [&](const SwitchRun &r, const std::string &what) {
        return r.busy && runs.size() > 1 ? std::string("  the same, machine busy")
                                         : what + (r.busy ? ", machine busy" : "");
    };
    for (const SwitchRun &r : runs) {
        const double limit = r.busy ? 25 : 16;
        row(name(r, "longest interface gap within 1 s of a clip switch, p99"), r.p99, "ms", goal(limit),
            r.p99 <= limit);
    }
    for (const SwitchRun &r : runs)
        row(std::string("  longest gap, median") + (r.busy ? ", machine busy" : ""), r.medianGap, "ms", "");
    for (const SwitchRun &r : runs)
        row(std::string("  longest gap in 1 s without a switch, p99 (reference)") + (r.busy ? ", machine busy" : ""),
            r.quietP99, "ms", "");
    for (const SwitchRun &r : runs) {
        const double limit = r.busy ? 100 : 50;
        row(name(r, "clip switch to the new clip's first picture, median"), r.firstPicture, "ms", goal(limit),
            r.firstPicture <= limit);
        unless("no switch showed a picture within 1 s");
    }
    for (const SwitchRun &r : runs)
        row(name(r, "switches without a picture within 1 s"), double(r.missing), "", "none", r.missing == 0);
}

void measureRest()
{
    const int seconds = 10;
    const int limitMs = 60000;
    testkit::Child r({selfPath(), "--rest", std::to_string(seconds)});
    double share = NAN;
    std::string why = "the dock and consoles were not up and settled within " + std::to_string(limitMs / 1000) + " s";
    if (r.waitFor("ready", limitMs)) {
        const double c0 = testkit::cpuSeconds(r.pid());
        const double w0 = testkit::monotonicMs();
        why = "it did not end its " + std::to_string(seconds) + " s within " +
              std::to_string(seconds + limitMs / 1000) + " s";
        if (r.waitFor("done", seconds * 1000 + limitMs)) {
            share = cpuBetween(c0, testkit::cpuSeconds(r.pid())) / ((testkit::monotonicMs() - w0) / 1000) * 100;
            why = "its CPU time could not be read from /proc";
        }
    }
    r.finish(true);
    row("CPU at rest, dock + both consoles, 10 s", share, "%", "< 1% of a core",
        !std::isnan(share) ? std::optional<bool>(share < 1.0) : std::optional<bool>(false));
    unless(why);
}

// The run's own timings, in this process.
void measureInProcess()
{
    HandlerScope scope;   // the bench drives the windows itself

    // The boot's end to the dock.
    Forms::show<Loading>();
    Loading *boot = Forms::find<Loading>();
    double ended = -1, docked = -1;
    QObject::connect(boot->WindowsMediaPlayer1, &WindowsMediaPlayer::statusChanged, [&](const QString &s) {
        if (ended < 0 && s == QStringLiteral("Arrêté"))
            ended = now();
    });
    // The dock appears inside the strip's last tick, before its fade: poll from a timer.
    QTimer dockWatch;
    QObject::connect(&dockWatch, &QTimer::timeout, [&] {
        if (docked < 0 && Forms::find<Dock>() && Forms::find<Dock>()->window()->isVisible())
            docked = now();
    });
    dockWatch.start(1);
    // Generous limits: on a busy machine everything is slow, and a figure
    // taken too early is no figure.
    const int limitMs = 60000;
    waitFor([&] { return docked >= 0; }, limitMs);
    const double toDock = ended >= 0 && docked >= 0 ? docked - ended : NAN;
    row("boot clip end to dock shown", toDock, "ms", "<= 1 s tick + strip", toDock <= 2100);
    unless(docked < 0  ? "no dock within " + std::to_string(limitMs / 1000) + " s of the boot's start"
           : ended < 0 ? "the boot clip gave way without reaching its end (\"Arrêté\")"
                       : "");
    const bool stripGone = waitFor([] { return !Forms::isLoaded<Processing>(); }, limitMs);

    // The strip's 200 ticks, alone: a strip of its own, once the start-up
    // one has gone (showing a strip still up would only bring it forward).
    double stripMs = NAN;
    std::string stripWhy = "the start-up strip was still up " + std::to_string(limitMs / 1000) + " s after the dock";
    if (stripGone) {
        Forms::get<Variables>().Processing = QStringLiteral("none");
        const double stripStart = now();
        Forms::show<Processing>();
        Processing *strip = Forms::find<Processing>();
        // The fade runs inside the 200th tick, after the bar is full: stamp the
        // bar's filling, not the tick's end.
        double filled = -1;
        QObject::connect(strip->ProgressBar1, &QProgressBar::valueChanged, [&](int tenths) {
            if (filled < 0 && tenths >= 1000)
                filled = now();
        });
        if (strip->ProgressBar1->value() >= 1000)
            stripWhy = "the strip shown was the start-up one, still going";
        else if (waitFor([&] { return filled >= 0; }, limitMs))
            stripMs = filled - stripStart;
        else
            stripWhy = "the bar did not fill within " + std::to_string(limitMs / 1000) + " s";
        waitFor([] { return !Forms::isLoaded<Processing>(); }, limitMs);
    }
    row("transition strip, 200 ticks of 5 ms", stripMs, "ms", "1000 to 1100 ms", stripMs >= 1000 && stripMs <= 1100);
    unless(stripWhy);

    // Fades as the X server receives them: an X client of the bench's own
    // records each opacity change with the server's timestamp.
    const double frame = frameIntervalMs();
    struct Fade {
        const char *what;
        int start, end, step, steps;
    };
    for (const Fade &f : {Fade{"of 52 steps", 255, 0, 5, 52}, Fade{"of 16 steps", 255, 180, 5, 16},
                          Fade{"of 256 steps", 255, 0, 1, 256}}) {
        XWatch watch;
        QWidget probe;
        probe.resize(400, 300);
        probe.show();
        waitFor([] { return false; }, 300);
        const int mark = watch.count();
        modWindowFunctions::FadeWindow(&probe, f.start, f.end, f.step);
        QList<XWatch::Change> seen;
        const auto last = std::uint32_t(f.end / 255.0 * 0xffffffffu);
        // Until the last change reaches the watcher, which a busy machine holds up.
        waitFor(
            [&] {
                seen.clear();
                for (const XWatch::Change &c : watch.changes(std::uint32_t(probe.winId())))
                    if (c.seq >= mark)
                        seen << c;
                return !seen.isEmpty() && seen.last().value == last;
            },
            10000);
        const FadeShape shape = shapeOf(seen);
        const std::string what = std::string("X server, fade ") + f.what;
        const std::string why = !watch.ok()       ? "the bench's X client could not connect"
                                : seen.size() < 2 ? "the X server saw fewer than 2 opacity changes"
                                                  : "";
        const auto figure = [&](double v) { return why.empty() ? v : NAN; };
        row(what + ": changes", shape.changes, "", ">= 90 % of the steps", shape.changes >= 0.9 * f.steps);
        row(what + ": spread", figure(shape.spreadMs), "ms", ">= 0.75 x steps x 16 ms",
            shape.spreadMs >= 0.75 * f.steps * 16);
        unless(why);
        row(what + ": spacing, median", figure(shape.medianGapMs), "ms", "one frame",
            std::fabs(shape.medianGapMs - frame) <= 0.15 * frame);
        unless(why);
        row(what + ": most in 10 ms", figure(shape.maxWithin10ms), "", "");
        unless(why);
        // A busy server takes in at once what came while it was held up;
        // only a burst no pause before it explains is the fade leaping ahead.
        row(what + ": leap ahead", figure(shape.leap), "", "none", shape.leap == 0 && why.empty());
        unless(why);
    }
    row("display frame interval used", frame, "ms", "");

    // The virtualisation's pauses.
    for (int ms : {1500, 1000, 2000}) {
        const double t = now();
        Sleep(ms);
        const double took = now() - t;
        row("pause of " + std::to_string(ms) + " ms", took, "ms", "+-10 ms", std::fabs(took - ms) <= 10);
    }

    Forms::reset();
}

// The busy machine's processes: a session of their own, one spinning per core.
[[noreturn]] void spin(int count)
{
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int i = 1; i < count; ++i)
        if (fork() == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            break;
        }
    volatile double x = 1;
    for (;;)
        x = x * 1.0000001 + 1e-9;
}
}   // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], "--spin") == 0)
        spin(std::atoi(argv[2]));
    g_clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    media::install();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    if (mode == QStringLiteral("--first-frame"))
        return firstFrameMode(app);
    if (mode == QStringLiteral("--viewer"))
        return viewerMode(app, seconds);
    if (mode == QStringLiteral("--rest"))
        return restMode(app, seconds);
    if (mode == QStringLiteral("--costs")) {   // the viewer's CPU and memory rows alone
        app.setQuitOnLastWindowClosed(false);
        installFontSubstitutes();
        measureViewer();
        measureScaledViewer();
        measureProgramMemory();
        printTable();
        return 0;
    }
    if (mode == QStringLiteral("--switches")) {   // the clip-switch rows alone; --busy: beside CPU load
        app.setQuitOnLastWindowClosed(false);
        installFontSubstitutes();
        switchRows({measureSwitches(argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("--busy"))});
        printTable();
        return 0;
    }

    app.setQuitOnLastWindowClosed(false);
    installFontSubstitutes();
    printMachine();
    std::fflush(stdout);
    if (mode == QStringLiteral("--timings")) {   // the run's own timings and fades alone
        measureInProcess();
        printTable();
        return 0;
    }
    measureFirstFrame();
    measureViewer();
    measureScaledViewer();
    measureProgramMemory();
    const SwitchRun idle = measureSwitches(false);
    switchRows({idle, measureSwitches(true)});
    measureRest();
    measureInProcess();
    printTable();
    return 0;
}
