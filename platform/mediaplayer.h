// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#pragma once
// The embedded media player control: plays a clip named by its URL, with
// the design-time settings of the classic control, and reports its state as
// a text: "Pause" while paused, "Arrêté" once stopped after the last
// repetition (or when the clip could not be played at all).  It shows no
// controls, menu or dialog of its own.
//
// Repetitions are counted here, restarting the clip at its end.  The
// engine does all media work off the interface thread: this control only
// names the clip, keeps the state its engine reports and paints the newest
// picture.

#include "awake.h"
#include "clips.h"
#include "videooutput.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace platform {

// What actually decodes and plays: GStreamer (media/gstengine.h), or a
// fake in tests.  Every call returns at once; the engine reports back by signals,
// on the interface thread.
class MediaEngine : public QObject {
    Q_OBJECT
public:
    virtual void setSource(const QString &path) = 0;   // empty: nothing
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void rewind() = 0;
    virtual void setVolume(float volume) = 0;   // 0..1, linear
    virtual void setMuted(bool muted) = 0;
    // The size pictures should arrive at (device pixels), the clip scaled
    // to fit with black bars; empty: the clip's own size, times 'scale'
    // (the screen's device pixels a pixel).
    virtual void setPictureSize(QSize size, qreal scale) = 0;
    // Where pictures are made: memory the player's output shows in place;
    // empty: plain pictures.
    virtual void setPictureMemory(std::function<QImage(QSize)> make) { Q_UNUSED(make); }
    // The newest picture (after pictureReady), null when there is none.
    virtual QImage takePicture() { return {}; }
    // Lets the playback go for good; nothing is reported after.
    virtual void shutdown() {}

signals:
    void playing();   // the clip really plays
    void paused();
    void stopped();
    void endOfMedia();
    void failed(const QString &why);
    void pictureReady();
};

using MediaEngineFactory = std::function<MediaEngine *(QObject *owner)>;
// The engine players get, set once by the program (media::install()).
void setDefaultMediaEngineFactory(MediaEngineFactory factory);
// A stand-in for tests; null restores the default.  A factory may return
// null: the player component is then unavailable.
void setMediaEngineFactory(MediaEngineFactory factory);

class WindowsMediaPlayer : public QWidget {
    Q_OBJECT
public:
    WindowsMediaPlayer(QWidget *parent, const QString &name);
    ~WindowsMediaPlayer() override;

    // Settings, with their classic names.
    QString URL() const { return m_url; }
    void setURL(const QString &url);
    bool autoStart = true;
    int playCount = 1;
    bool stretchToFit = false;

    // Settings the windows give, kept and copied, that change nothing here:
    // this player never shows controls, menus or dialogs, plays at the
    // clip's own speed and balance, from its start, with no captions.
    struct Inert {
        QString uiMode = QStringLiteral("full");
        bool windowlessVideo = false;
        bool enableContextMenu = true;
        bool enableErrorDialogs = true;
        bool invokeURLs = true;
        int balance = 0;
        double rate = 1.0;
        double currentPosition = 0.0;
        int currentMarker = 0;
        QString defaultFrame, baseURL, SAMIStyle, SAMILang, SAMIFilename, captioningID;
    } inert;

    int volume() const { return m_volume; }
    void setVolume(int v);
    bool mute() const { return m_mute; }
    void setMute(bool m);
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);
    bool isPlayerEnabled() const { return m_enabled; }
    void setPlayerEnabled(bool on);

    // The player's state as a text.
    QString status() const;
    // Lets a test stand in for the component's state, read by read.
    void setStatusReader(std::function<QString()> reader) { m_statusReader = std::move(reader); }
    int repetitionsPlayed() const { return m_played; }

    // Takes another element's settings, position and size (control groups).
    void copySettingsFrom(const WindowsMediaPlayer &other);
    // Makes sure a playing component exists; raises an error when none can be made.
    void createEngine();
    MediaEngine *engine() const { return m_engine; }
    // Ends playback for good and lets the component go.
    void release();

    // The picture last delivered.
    QImage currentFrame() const { return m_frame; }

signals:
    void statusChanged(const QString &status);
    void frameShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { Ready, Opening, Playing, Paused, Stopped };
    void setState(State s);
    void onEnd();
    void onFailed(const QString &why);
    void onPicture();
    void discardEngine();
    void open();
    void coverWindow();
    void askPictureSize();
    void refresh();

    QPointer<MediaEngine> m_engine;
    std::unique_ptr<VideoOutput> m_output;   // chosen with the first engine; null: painted
    bool m_outputChosen = false;
    QString m_url;
    int m_volume = 50;
    bool m_mute = false;
    bool m_fullScreen = false;
    bool m_enabled = true;
    bool m_released = false;
    int m_played = 0;
    State m_state = State::Ready;
    StayAwake m_awake;   // while a clip opens or plays
    QImage m_frame;
    QRect m_designGeometry;
    std::function<QString()> m_statusReader;
};

}   // namespace platform
