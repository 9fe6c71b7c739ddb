// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "gstengine.h"

#include "session.h"
#include "workers.h"
#include "x11/xvideo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

namespace media {

namespace {
using namespace std::chrono_literals;

// How long a clip's thread may use no CPU at the end of the run before it
// is taken as stuck and left.
constexpr auto FinishLimit = 1000ms;
// A clip silent this long is stuck (watch); well past the worker's own
// limits, which judge first when they can.
constexpr auto LifeLimit = 10s;
constexpr auto WatchEvery = 1s;

// What happened to each clip, for a bug report: off unless asked for
// (QT_LOGGING_RULES="syrel.media=true").
Q_LOGGING_CATEGORY(lcMedia, "syrel.media", QtCriticalMsg)

// Never destroyed, like everything a worker may touch: a worker stuck past
// the end of the run must find it still there.
struct Live {
    std::mutex lock;
    std::set<std::shared_ptr<Session>> sessions;   // those whose worker runs
    std::function<void(const QString &)> openHook;
};
Live &live()
{
    static auto *l = new Live;
    return *l;
}

void initOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        // Also when the run ends by exit() (the X server gone): Qt's own
        // clean-up is skipped then.
        std::atexit([] { finish(FinishLimit); });
        qAddPostRoutine([] { finish(FinishLimit); });
    });
}

bool startWorker(const std::shared_ptr<Session> &s)
{
    {
        std::lock_guard lock(live().lock);
        live().sessions.insert(s);
    }
    const bool started = workers::start([s = std::shared_ptr<Session>(s)]() mutable {
        std::function<void(const QString &)> hook;
        {
            std::lock_guard lock(live().lock);
            hook = live().openHook;
        }
        if (hook)
            hook(s->path());
        s->run();
        std::lock_guard lock(live().lock);
        live().sessions.erase(s);
        s.reset();   // freed here, on its own thread, before it is joined
    });
    if (!started) {
        std::lock_guard lock(live().lock);
        live().sessions.erase(s);
    }
    return started;
}

}   // namespace

void setOpenHook(std::function<void(const QString &)> hook)
{
    std::lock_guard lock(live().lock);
    live().openHook = std::move(hook);
}

void install()
{
    workers::answerSoon();   // install() runs on the interface thread
    platform::setDefaultMediaEngineFactory([](QObject *owner) { return new GstEngine(owner); });
    // Pictures shown in place by the X server, where it can take them.
    platform::setVideoOutputFactory(
        [](QWidget *widget) -> std::unique_ptr<platform::VideoOutput> { return XVideoWindow::create(widget); });
}

bool finish(std::chrono::milliseconds limit)
{
    // Once a thread has been found stuck, later calls (the exit's own) do
    // not wait for it again.
    static std::atomic<bool> gaveUp{false};
    if (gaveUp)
        limit = std::chrono::milliseconds(0);
    std::set<std::shared_ptr<Session>> sessions;
    {
        std::lock_guard lock(live().lock);
        sessions = live().sessions;
    }
    for (const auto &s : sessions)
        s->letGo();
    sessions.clear();
    const bool done = workers::joinAll(limit);
    if (!done && !gaveUp)
        qCWarning(lcMedia).noquote() << "a clip's thread is stuck; left behind at the end";
    if (!done)
        gaveUp = true;
    return done;
}

GstEngine::GstEngine(QObject *owner)
{
    setParent(owner);
    initOnce();
    m_watchdog.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(WatchEvery));
    connect(&m_watchdog, &QTimer::timeout, this, &GstEngine::watch);
}

GstEngine::~GstEngine() { shutdown(); }

void GstEngine::shutdown()
{
    m_wantPlaying = false;
    m_watchdog.stop();
    if (m_session)
        m_session->letGo();
    m_session.reset();
}

void GstEngine::setSource(const QString &path)
{
    m_wantPlaying = false;
    open(path, false, -1);
}

void GstEngine::open(const QString &path, bool silent, qint64 startAt)
{
    std::shared_ptr<Session> before = std::move(m_session);
    if (before)
        before->letGo();
    if (path.isEmpty())
        return;
    qCInfo(lcMedia).noquote() << "opening" << path << "at" << std::max<qint64>(startAt, 0) / 1000000 << "ms"
                              << (silent ? "(silent)" : "");
    auto s = std::make_shared<Session>(
        path, this, [this](quint64 from, Session::Event e, const QString &text) { deliver(from, e, text); });
    s->change([this](Session::Asked &a) { a = {m_volume, m_muted, m_pictureSize, m_scale}; });
    s->silent = silent;
    s->startAt = startAt;
    s->allocator = m_memory;
    s->soundNames = {QCoreApplication::applicationName().toStdString(),
                     QGuiApplication::desktopFileName().toStdString(), QFileInfo(path).fileName().toStdString()};
    if (!silent)
        s->previous = std::move(before);   // a clip that lost its sound is quiet already
    m_session = s;
    m_seen = false;
    m_ended = false;
    if (!startWorker(s)) {
        // Told as any clip that cannot be played, once the caller is done.
        QMetaObject::invokeMethod(
            this, [this, id = s->id()] { deliver(id, Session::Failed, QStringLiteral("no thread to play it on")); },
            Qt::QueuedConnection);
        return;
    }
    keepWatch();
    if (m_wantPlaying)
        s->command(Session::Play);
}

void GstEngine::keepWatch()
{
    if (m_session && !m_watchdog.isActive()) {
        m_lastLook.start();
        m_watchdog.start();
    }
}

// A clip that shows no sign of life for long, before its first picture or
// while it should play, has a worker stuck where nothing reaches it (the
// clip's file on a stalled mount): it is given up as unplayable, the worker
// left behind, so that a boot always goes on.  The worker's own limits come
// first whenever it can still judge.
void GstEngine::watch()
{
    if (!m_session) {
        m_watchdog.stop();
        return;
    }
    // A look far later than asked: the whole program was stopped (SIGSTOP,
    // a suspend), and the clip's quiet counts from now.
    const qint64 sinceLook = m_lastLook.restart();
    if (sinceLook > 3 * m_watchdog.interval())
        m_away.start();
    if (m_ended || (m_seen && !m_wantPlaying)) {
        m_watchdog.stop();   // nothing is owed until it plays again
        return;
    }
    auto quiet = m_session->quietFor();
    if (m_away.isValid())
        quiet = std::min(quiet, std::chrono::nanoseconds(m_away.nsecsElapsed()));
    if (quiet < LifeLimit)
        return;
    qCWarning(lcMedia).noquote() << m_session->path() << "shows no sign of life: its thread is stuck, left behind";
    m_session->letGo();
    m_session.reset();
    m_watchdog.stop();
    emit failed(QStringLiteral("no sign of life within %1 s")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(LifeLimit).count()));
}

void GstEngine::post(int command)
{
    if (m_session)
        m_session->command(Session::Command(command));
}

void GstEngine::play()
{
    m_wantPlaying = true;
    m_ended = false;
    keepWatch();
    post(Session::Play);
}

void GstEngine::pause()
{
    m_wantPlaying = false;
    post(Session::Pause);
}

void GstEngine::rewind()
{
    m_ended = false;
    keepWatch();
    post(Session::Rewind);
}

void GstEngine::stop()
{
    shutdown();
    emit stopped();
}

void GstEngine::setVolume(float volume)
{
    m_volume = volume;
    if (m_session)
        m_session->change([volume](Session::Asked &a) { a.volume = volume; });
}

void GstEngine::setMuted(bool muted)
{
    m_muted = muted;
    if (m_session)
        m_session->change([muted](Session::Asked &a) { a.muted = muted; });
}

void GstEngine::setPictureSize(QSize size, qreal scale)
{
    if (size == m_pictureSize && scale == m_scale)
        return;
    m_pictureSize = size;
    m_scale = scale;
    if (m_session)
        m_session->change([size, scale](Session::Asked &a) { a.size = size, a.scale = scale; });
}

QImage GstEngine::takePicture() { return m_session ? m_session->picture() : QImage(); }

void GstEngine::deliver(quint64 id, int event, const QString &text)
{
    if (!m_session || m_session->id() != id)
        return;   // a clip named before
    const std::shared_ptr<Session> from = m_session;
    switch (event) {
    case Session::Playing:
        qCInfo(lcMedia).noquote() << "playing" << from->path();
        emit playing();
        break;
    case Session::Paused: emit paused(); break;
    case Session::End:
        m_ended = true;
        emit endOfMedia();
        break;
    case Session::Failed:
        qCWarning(lcMedia).noquote() << from->path() << "cannot be played:" << text;
        m_watchdog.stop();
        emit failed(text);
        break;
    case Session::Picture:
        m_seen = true;
        from->pictureTaken();
        emit pictureReady();
        break;
    // Opened again where it stands: silent once the sound server is lost,
    // with its sound once it takes sound again.
    case Session::SoundLost:
        qCWarning(lcMedia).noquote() << "the sound server is lost;" << from->path() << "goes on silent";
        open(from->path(), true, from->position());
        break;
    case Session::SoundBack:
        qCInfo(lcMedia).noquote() << "the sound server is back;" << from->path() << "is heard again";
        open(from->path(), false, from->position());
        break;
    default: break;
    }
}

}   // namespace media
