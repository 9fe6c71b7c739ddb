// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#pragma once
// Where a player's pictures go.  A player chooses its output once: one the
// display shows in place, straight from the picture's memory, where the
// program installed one (the media engine's, over MIT-SHM) and the display
// can take it; else painting through Qt (paintPicture).  The output makes
// the picture memory the engine decodes into, so that a picture goes one
// way: engine, player, output.

#include <QImage>
#include <QRect>
#include <functional>
#include <memory>

class QPainter;
class QWidget;

namespace platform {

class VideoOutput {
public:
    virtual ~VideoOutput() = default;
    // Makes pictures (device pixels) this output shows without a copy;
    // empty: plain pictures will do.
    virtual std::function<QImage(QSize)> pictureMemory() const = 0;
    // Shows the picture (null: black) over the widget, centred; false when
    // it cannot be shown this way, and the widget paints it instead.
    virtual bool show(const QImage &picture) = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
};

// The output players over 'widget' get, or null for painting; set once by
// the program.
using VideoOutputFactory = std::function<std::unique_ptr<VideoOutput>(QWidget *widget)>;
void setVideoOutputFactory(VideoOutputFactory factory);
std::unique_ptr<VideoOutput> makeVideoOutput(QWidget *widget);

// The painted path: the picture (made at 'dpr' device pixels a pixel)
// centred in 'area', fitted into it when 'fit', black around it.
void paintPicture(QPainter &p, const QRect &area, const QImage &picture, bool fit, qreal dpr);

}   // namespace platform
