// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "wait.h"

#include <QEventLoop>
#include <QTimer>

namespace testkit {

bool waitFor(const std::function<bool()> &done, int limitMs, int lookMs)
{
    // A condition already true returns without entering the event loop.
    if (done())
        return true;
    QEventLoop loop;
    QTimer look, limit;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // Whichever timer fires first ends the loop: a look that finds done true, or the single-shot
    // limit. The last call to done() gives the result either way.
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(lookMs);
    limit.setSingleShot(true);
    limit.start(limitMs);
    loop.exec();
    return done();
}

}   // namespace testkit
