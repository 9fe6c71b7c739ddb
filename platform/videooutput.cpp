// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "videooutput.h"

#include <QPainter>
#include <QRegion>

namespace platform {

namespace {
VideoOutputFactory g_factory;
}

void setVideoOutputFactory(VideoOutputFactory factory) { g_factory = std::move(factory); }

std::unique_ptr<VideoOutput> makeVideoOutput(QWidget *widget) { return g_factory ? g_factory(widget) : nullptr; }

void paintPicture(QPainter &p, const QRect &area, const QImage &picture, bool fit, qreal dpr)
{
    if (picture.isNull()) {
        p.fillRect(area, Qt::black);
        return;
    }
    QSizeF size = QSizeF(picture.size()) / dpr;
    if (fit)
        size = size.scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    const QRectF target(
        QPointF(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2), size);
    for (const QRect &bar : QRegion(area).subtracted(QRegion(target.toAlignedRect())))
        p.fillRect(bar, Qt::black);
    // Pictures come at the size asked for: scaling here is only for the
    // moment between a resize and the engine's next picture.
    p.setRenderHint(QPainter::SmoothPixmapTransform, (target.size() * dpr).toSize() != picture.size());
    p.drawImage(target, picture);
}

}   // namespace platform
