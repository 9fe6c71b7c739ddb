// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "mediaplayer.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QResizeEvent>

// Debug messages of this category are off unless enabled; by default only warnings and worse are
// printed.
Q_LOGGING_CATEGORY(lcPlayer, "syrel.player", QtWarningMsg)

namespace platform {

namespace {

// At each engine creation, g_factory takes precedence over g_default when set. With both empty, no
// engine can be made.
MediaEngineFactory g_factory, g_default;

}   // namespace

void setDefaultMediaEngineFactory(MediaEngineFactory factory) { g_default = std::move(factory); }
void setMediaEngineFactory(MediaEngineFactory factory) { g_factory = std::move(factory); }

WindowsMediaPlayer::WindowsMediaPlayer(QWidget *parent, const QString &name) : QWidget(parent)
{
    setObjectName(name);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

WindowsMediaPlayer::~WindowsMediaPlayer() { release(); }

void WindowsMediaPlayer::createEngine()
{
    if (m_engine || m_released)
        return;
    // The factory set for tests is asked first, then the program's default. Either one may return
    // null.
    MediaEngine *e = g_factory ? g_factory(this) : g_default ? g_default(this) : nullptr;
    if (!e)
        throw VbError(err::NoPlayerEngine, QStringLiteral("The media player component could not be created"));
    m_engine = e;
    // The m_outputChosen flag, not m_output, guards this, so a null output (pictures painted
    // through Qt) is not asked for again.
    if (!m_outputChosen) {
        m_outputChosen = true;
        m_output = makeVideoOutput(this);
    }
    // Without an output, the engine gets an empty function and makes plain pictures.
    e->setPictureMemory(m_output ? m_output->pictureMemory() : std::function<QImage(QSize)>());
    // Settings made before an engine existed are passed on here. The volume is kept as 0..100 and
    // the engine takes 0..1, so 50 becomes 0.5.
    e->setVolume(m_volume / 100.0f);
    e->setMuted(m_mute);
    connect(e, &MediaEngine::playing, this, [this] { setState(State::Playing); });
    connect(e, &MediaEngine::paused, this, [this] { setState(State::Paused); });
    // A stop reported after the state is already Ready (an emptied URL) or Stopped (last
    // repetition, failure) changes nothing and emits no second statusChanged.
    connect(e, &MediaEngine::stopped, this, [this] {
        if (m_state != State::Stopped && m_state != State::Ready)
            setState(State::Stopped);
    });
    connect(e, &MediaEngine::endOfMedia, this, &WindowsMediaPlayer::onEnd);
    connect(e, &MediaEngine::failed, this, &WindowsMediaPlayer::onFailed);
    connect(e, &MediaEngine::pictureReady, this, &WindowsMediaPlayer::onPicture);
    // Example: a 200x100 widget at a ratio of 1.5 asks for 300x150. Without stretchToFit an empty
    // size goes, and the engine keeps the clip's own size times the ratio.
    askPictureSize();
}

void WindowsMediaPlayer::askPictureSize()
{
    // Scaled to fit by the engine, so painting is a plain copy.
    // Made at the screen's own pixels, so that nothing scales them after.
    const qreal dpr = devicePixelRatioF();
    if (m_engine)
        m_engine->setPictureSize(stretchToFit ? (QSizeF(size()) * dpr).toSize() : QSize(), dpr);
}

void WindowsMediaPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    askPictureSize();
    // A resize repaints the widget by itself, but an output showing the picture must be refreshed
    // to follow.
    if (m_output && m_output->isShown())
        refresh();
}

void WindowsMediaPlayer::setURL(const QString &url)
{
    m_url = url;
    // A new URL restarts the repetition count and drops the old picture. The refresh comes before
    // any early return, so a released player is cleared too.
    m_played = 0;
    m_frame = QImage();
    refresh();
    if (m_released)
        return;
    // An empty URL before any engine exists never asks a factory, so no NoPlayerEngine error can
    // come from it.
    if (url.isEmpty() && !m_engine) {
        setState(State::Ready);   // nothing to play: no component needed yet
        return;
    }
    // This may throw VbError; the new URL is already stored by then.
    createEngine();
    if (url.isEmpty()) {
        m_engine->stop();
        m_engine->setSource(QString());
        setState(State::Ready);
        return;
    }
    open();
}

void WindowsMediaPlayer::open()
{
    // Opening until the engine says the clip really plays.
    setState(State::Opening);
    askPictureSize();
    // The picture size is sent before the source.
    m_engine->setSource(resolveClip(m_url));
    // Without autoStart, play is not asked for, and the state stays Opening until the engine
    // reports otherwise.
    if (autoStart)
        m_engine->play();
}

void WindowsMediaPlayer::onEnd()
{
    // Example: with playCount 3, the first two ends rewind and play again, and the third stops
    // with m_played at 3. A playCount of 1 or less stops at the first end.
    ++m_played;
    if (m_played < playCount && m_engine) {
        m_engine->rewind();
        m_engine->play();
        return;
    }
    setState(State::Stopped);
}

void WindowsMediaPlayer::onFailed(const QString &why)
{
    // The player gives up on a clip it cannot play, without a dialog.
    qCDebug(lcPlayer) << objectName() << m_url << "failed:" << why;
    setState(State::Stopped);
}

void WindowsMediaPlayer::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    // Held only while Opening or Playing; Ready, Paused and Stopped let it go.
    m_awake.hold(s == State::Opening || s == State::Playing);
    qCDebug(lcPlayer) << objectName() << m_url << "->" << status();
    emit statusChanged(status());
}

QString WindowsMediaPlayer::status() const
{
    // A test's reader replaces the text from m_state, including what statusChanged carries.
    if (m_statusReader)
        return m_statusReader();
    switch (m_state) {
    case State::Ready: return QStringLiteral("Prêt");
    case State::Opening: return QStringLiteral("Ouverture du média...");
    case State::Playing: return QStringLiteral("Lecture");
    case State::Paused: return QStringLiteral("Pause");
    case State::Stopped: return QStringLiteral("Arrêté");
    }
    return {};
}

void WindowsMediaPlayer::setVolume(int v)
{
    // Example: 150 is stored as 100 and -5 as 0.
    m_volume = qBound(0, v, 100);
    if (m_engine)
        m_engine->setVolume(m_volume / 100.0f);
}

void WindowsMediaPlayer::setMute(bool m)
{
    m_mute = m;
    if (m_engine)
        m_engine->setMuted(m);
}

void WindowsMediaPlayer::setPlayerEnabled(bool on)
{
    m_enabled = on;
    // A disabled player lets mouse events through to what lies beneath and takes no focus.
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void WindowsMediaPlayer::setFullScreen(bool on)
{
    m_fullScreen = on;
    if (QWidget *top = window(); top && top != this) {
        if (on)
            top->installEventFilter(this);
        else
            top->removeEventFilter(this);
    }
    if (on) {
        // The geometry is saved each time full screen turns on. Turning it off without a saved
        // rectangle leaves the geometry alone.
        m_designGeometry = geometry();
        coverWindow();
    } else if (m_designGeometry.isValid()) {
        setGeometry(m_designGeometry);
    }
}

void WindowsMediaPlayer::coverWindow()
{
    // The video covers the whole of its window, which fills the screen.
    if (QWidget *top = window(); top && top != this) {
        setGeometry(top->rect());
        raise();
    }
}

bool WindowsMediaPlayer::eventFilter(QObject *watched, QEvent *event)
{
    // Full screen follows later resizes and showings of the window. The base result is returned,
    // so the event is not swallowed.
    if (m_fullScreen && watched == window() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        coverWindow();
    return QWidget::eventFilter(watched, event);
}

void WindowsMediaPlayer::copySettingsFrom(const WindowsMediaPlayer &o)
{
    autoStart = o.autoStart;
    playCount = o.playCount;
    stretchToFit = o.stretchToFit;
    inert = o.inert;
    // The setters pass these to a running engine and to the widget's attributes. The URL below is
    // only copied and opens no clip.
    setVolume(o.m_volume);
    setMute(o.m_mute);
    setPlayerEnabled(o.m_enabled);
    // The geometry is set before full screen, so the saved design geometry is the other player's.
    setGeometry(o.geometry());
    setFullScreen(o.m_fullScreen);
    m_url = o.m_url;
}

void WindowsMediaPlayer::release()
{
    // From here on, createEngine and setURL make no new engine.
    m_released = true;
    m_awake.hold(false);
    discardEngine();
    m_frame = QImage();
    refresh();
    // The output is dropped only after the empty picture has gone through it.
    m_output.reset();
}

void WindowsMediaPlayer::discardEngine()
{
    if (!m_engine)
        return;
    // No signal of the engine reaches this player after this point.
    m_engine->disconnect(this);
    m_engine->shutdown();      // silent from here on; the teardown is the engine's affair
    m_engine->deleteLater();   // it may be inside one of its own signals
    m_engine = nullptr;
}

void WindowsMediaPlayer::onPicture()
{
    // A picture signal after the discard, or after the engine was deleted (the QPointer turns
    // null), is ignored.
    if (!m_engine)
        return;
    m_frame = m_engine->takePicture();
    refresh();
    emit frameShown();
}

// Shows the current picture: through the output when it can take it,
// painted through Qt otherwise.
void WindowsMediaPlayer::refresh()
{
    // When the output cannot take the picture, or the player is hidden, update() paints it through
    // paintEvent.
    if (m_output && isVisible() && m_output->show(m_frame))
        return;
    update();
}

void WindowsMediaPlayer::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_output && m_output->isShown())
        refresh();
}

void WindowsMediaPlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void WindowsMediaPlayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The output is hidden with the widget; the refresh in showEvent shows it again.
    if (m_output)
        m_output->hide();
}

void WindowsMediaPlayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Frames already arrive at the asked size, scaled by the engine.
    paintPicture(p, rect(), m_frame, stretchToFit, devicePixelRatioF());
}

}   // namespace platform
