// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "support.h"

#include "testkit/proc.h"
#include "testkit/wait.h"
#include "console/consolewindow.h"
#include "media/gstengine.h"
#include "platform/fonts.h"
#include "platform/kernel32.h"
#include "platform/testhooks.h"
#include "platform/timer.h"
#include "platform/twips.h"

#include <QFile>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <cmath>

using namespace platform;

// ---------------------------------------------------------------- FakeEngine

FakeEngine::FakeEngine(QObject *owner)
{
    // setParent hands the engine to its owner, so Qt deletes it along with the owner and the
    // destructor then drops it from live().
    setParent(owner);
    // live() holds each engine made and not yet destroyed, in order of creation, so a test can
    // reach the engine the factory made for the code under test.
    live().push_back(this);
}

// std::erase removes every entry equal to this, so live() holds no pointer to a destroyed engine.
FakeEngine::~FakeEngine() { std::erase(live(), this); }

std::vector<FakeEngine *> &FakeEngine::live()
{
    static std::vector<FakeEngine *> all;
    return all;
}

void FakeEngine::setSource(const QString &path)
{
    // source keeps only the latest path, while sources keeps each one in order, repeats included.
    source = path;
    sources << path;
}

void FakeEngine::play()
{
    // Every call is counted; with playsAtOnce off, playing() comes only when the test calls
    // start().
    ++plays;
    if (playsAtOnce)
        emit playing();
}

// Both report at once and change no field, so nothing in the fake distinguishes paused from
// stopped.
void FakeEngine::pause() { emit paused(); }
void FakeEngine::stop() { emit stopped(); }

// ----------------------------------------------------------- RecordingUser32

std::int32_t RecordingUser32::GetWindowLongA(HWND w, int index)
{
    // Each override first appends a line to calls, then passes the call on to qtUser32(), so the
    // window really changes and calls records the order the code asked for.
    calls << QStringLiteral("get %1").arg(index);
    return qtUser32().GetWindowLongA(w, index);
}

std::int32_t RecordingUser32::SetWindowLongA(HWND w, int index, std::int32_t value)
{
    calls << QStringLiteral("set %1 0x%2").arg(index).arg(value, 0, 16);
    return qtUser32().SetWindowLongA(w, index, value);
}

std::int32_t RecordingUser32::SetLayeredWindowAttributes(HWND w, std::uint32_t key, std::uint8_t alpha,
                                                         std::uint32_t flags)
{
    calls << QStringLiteral("alpha %1").arg(alpha);
    // The window is kept with each alpha so alphas() can pick out one window: alpha 255 on A, 128
    // on B, then 0 on A gives alphas(A) = {255, 0}.
    m_alphas.emplace_back(w, alpha);
    return qtUser32().SetLayeredWindowAttributes(w, key, alpha, flags);
}

std::int32_t RecordingUser32::SetWindowPos(HWND w, std::intptr_t after, int x, int y, int cx, int cy,
                                           std::uint32_t flags)
{
    calls << QStringLiteral("pos %1 0x%2").arg(after).arg(flags, 0, 16);
    return qtUser32().SetWindowPos(w, after, x, y, cx, cy, flags);
}

QVector<int> RecordingUser32::alphas(HWND w) const
{
    QVector<int> out;
    for (const auto &[win, a] : m_alphas)
        if (win == w)
            out << a;
    return out;
}

// ----------------------------------------------------------------- TestWorld

namespace {
// The handler in place before quietHandler, which receives every message not dropped.
QtMessageHandler g_previous = nullptr;
// The offscreen platform has no stacking or opacity; it says so on every call.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only messages starting with this text are dropped; any other goes to the previous handler,
    // and nowhere when there was none.
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_previous)
        g_previous(type, context, message);
}
}   // namespace

TestWorld::TestWorld() : m_scope(std::make_unique<HandlerScope>())
{
    // The static's initialiser runs once per process, so only the first TestWorld installs the
    // handler and g_previous can never be quietHandler itself.
    static const bool installed = (g_previous = qInstallMessageHandler(quietHandler), true);
    Q_UNUSED(installed);
    installFontSubstitutes();
    media::install();
    Forms::reset();
    resetTestHooks();
    media::setOpenHook(nullptr);
    // The flag is static and outlives the test that turned it off, so each test starts with play()
    // reporting at once.
    FakeEngine::playsAtOnce = true;
    setUser32(&user32);
    // Each pause asked for is appended to sleeps before onSleep, if set, runs.
    setSleepHook([this](int ms) {
        sleeps << ms;
        if (onSleep)
            onSleep(ms);
    });
    setYieldHook([this] {
        ++yields;
        if (onYield)
            onYield();
    });
    // With failEngines set the factory yields nullptr; otherwise each engine is a FakeEngine owned
    // by owner.
    setMediaEngineFactory(
        [this](QObject *owner) -> MediaEngine * { return failEngines ? nullptr : new FakeEngine(owner); });
    // A fixed 1024x768 screen gives every test the same size, whatever the machine.
    setScreenOverride(QSize(1024, 768));
    Forms::setOnAllUnloaded([this] { ++allUnloaded; });
}

TestWorld::~TestWorld()
{
    Forms::reset();
    resetTestHooks();
    media::setOpenHook(nullptr);
    // The scope goes only after the model and hooks are reset; events queued by that teardown then
    // run before the next test.
    m_scope.reset();
    QCoreApplication::processEvents();
}

void TestWorld::outsideHandlers(const std::function<void()> &fn)
{
    // The scope is absent only while fn runs; if fn throws, m_scope stays empty.
    m_scope.reset();
    fn();
    m_scope = std::make_unique<HandlerScope>();
}

pid_t spawn(QList<QByteArray> words)
{
    // posix_spawn, not QProcess: after QProcess's clone ThreadSanitizer
    // stops watching the calling thread, and the media tests make their
    // clips with this before they play them.
    std::vector<char *> argv;
    // argv points into the buffers of words, which is held by value, so they live until
    // posix_spawnp returns.
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // An empty list gives 0 without spawning; posix_spawnp looks argv[0] up on the PATH.
    return argv.size() > 1 && posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

bool ffmpeg(const QStringList &args)
{
    QList<QByteArray> words{"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    for (const QString &a : args)
        words << a.toLocal8Bit();
    const pid_t pid = spawn(words);
    if (!pid)
        return false;
    // The child is polled every 20 ms for up to 60 s; past that it is killed and reaped before
    // false is returned.
    const QDeadlineTimer deadline(60000);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // An interrupted wait is retried; any other error gives false.
        if (r < 0 && errno != EINTR)
            return false;
        if (deadline.hasExpired()) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        QThread::msleep(20);
    }
}

long procFigure(const QString &pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name)) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

QStringList linesOf(const ConsoleWindow &console) { return console.List1->lines(); }

QString offCentre(const QWidget *window, QSize screen)
{
    const QRect frame = window->frameGeometry();
    const QPoint off = frame.center() - QRect(QPoint(0, 0), screen).center();
    // A one-pixel difference either way is tolerated, for rounding of odd sizes.
    if (qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1)
        return {};
    return QStringLiteral("frame %1,%2 %3x%4 is off the centre by %5,%6")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(off.x())
        .arg(off.y());
}

void click(QWidget *w)
{
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Press then release are delivered directly and synchronously, without the event queue, at the
    // widget's centre.
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

bool waitFor(const std::function<bool()> &done, int limitMs) { return testkit::waitFor(done, limitMs); }

// ------------------------------------------------------------ stalls --

namespace {
// The calling thread's time waiting for a core so far, in ms; 0 where the
// kernel does not tell (every gap then counts in full).
double waitedForCoreMs()
{
    const double w = testkit::threadTimes().waitMs;
    // NaN marks a figure the kernel did not give; 0 then makes the own time equal the plain gap.
    return std::isnan(w) ? 0 : w;
}
}   // namespace

StallWatch::StallWatch() : m_timer(std::make_unique<QTimer>())
{
    auto *timer = static_cast<QTimer *>(m_timer.get());
    m_lastMs = testkit::monotonicMs();
    m_lastWaitMs = waitedForCoreMs();
    QObject::connect(timer, &QTimer::timeout, [this] {
        const double t = testkit::monotonicMs(), waited = waitedForCoreMs();
        // Each 5 ms tick measures the gap since the last one; a long gap means the event loop did
        // not turn meanwhile.
        m_longest = std::max(m_longest, t - m_lastMs);
        // A 40 ms gap of which 30 ms was spent waiting for a core counts 10 ms here.
        m_longestOwn = std::max(m_longestOwn, t - m_lastMs - (waited - m_lastWaitMs));
        m_lastMs = t;
        m_lastWaitMs = waited;
    });
    // The timer lives as long as the watch, so the figures cover everything from construction on.
    timer->start(5);
}

StallWatch::~StallWatch() = default;

QString StallWatch::describe() const
{
    return QStringLiteral("the interface stopped for %1 ms, %2 ms of it not waiting for a core")
        .arg(qRound(m_longest))
        .arg(qRound(m_longestOwn));
}
