// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// Two monitors, the primary one (1920 x 1080) to the right of another
// (1280 x 1024 at the origin) and 300 px lower: every window keeps to the
// primary monitor, and "the screen" of every placement is that monitor,
// offset included, across and down.

#include "console/debugger.h"
#include "console/scanner.h"
#include "dock/dock.h"
#include "shell/closing.h"
#include "shell/desktop.h"
#include "shell/loading.h"
#include "shell/processing.h"
#include "common/variables.h"
#include "support.h"
#include "viewer/video.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace platform;

namespace {
// The other monitor spans x 0 to 1279, so the primary starts at x 1280 and 300 px down; every
// expected position below is this offset plus a position within the 1920 x 1080 monitor.
const QRect Primary(1280, 300, 1920, 1080);

// Uses the frame geometry, decorations included, so a window whose title bar spills past the
// primary's edge fails the check.
bool onPrimary(const Form &f) { return Primary.contains(f.window()->frameGeometry()); }
}   // namespace

class TestMonitors : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;

private slots:
    void initTestCase()
    {
        // The tests only make sense on this two-monitor layout, so a different setup fails here
        // first.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), Primary);
    }
    void init()
    {
        world = std::make_unique<TestWorld>();
        setScreenOverride(QSize());   // the monitors above, not a pretended screen
    }
    // Dropping the world after each test makes the next test's `init` start from a fresh one.
    void cleanup() { world.reset(); }

    void fullScreenWindowsCoverThePrimary()
    {
        Forms::show<Loading>();
        QCOMPARE(Forms::find<Loading>()->window()->geometry(), Primary);
        Forms::show<Desktop>();
        QCOMPARE(Forms::find<Desktop>()->window()->geometry(), Primary);
    }

    void stripDockAndNoticeSitOnThePrimary()
    {
        Forms::get<Variables>();
        Forms::show<Processing>();
        Processing &strip = *Forms::find<Processing>();
        // Centred: (1920 - 577) / 2 = 671 and (1080 - 85) / 2 = 497, so the strip's corner is at
        // (1951, 797).
        QCOMPARE(strip.window()->geometry().topLeft(), Primary.topLeft() + QPoint((1920 - 577) / 2, (1080 - 85) / 2));

        Forms::show<Dock>();
        Dock &dock = *Forms::find<Dock>();
        // Left and Top use 15 units per pixel: 1920 * 15 / 2 - 3750 = 10650, and 10650 / 15 = 710,
        // the pixel offset checked below.
        QCOMPARE(dock.Left(), 1920 * 15 / 2 - 3750);
        // 16200 - 1400 = 14800 units is 986.67 px, which appears as 987 in the geometry below.
        QCOMPARE(dock.Top(), 1080 * 15 - 1400);
        QCOMPARE(dock.window()->geometry(), QRect(Primary.topLeft() + QPoint(710, 987), QSize(500, 74)));
        QVERIFY(onPrimary(dock));

        Forms::show<Closing>();
        Closing &notice = *Forms::find<Closing>();
        // 14400 - 3850 = 10550 units, turned into pixels by the same conversion the expected
        // position uses.
        QCOMPARE(notice.Left(), 1920 * 15 / 2 - 3850);
        QCOMPARE(notice.window()->geometry().topLeft(), Primary.topLeft() + QPoint(toPixelsX(1920 * 15 / 2 - 3850), 0));
    }

    void toolsOpenOnThePrimary()
    {
        Forms::get<Variables>();
        Forms::show<Debugger>();
        Debugger &d = *Forms::find<Debugger>();
        QCOMPARE(d.window()->geometry().center(), Primary.center());
        Forms::show<Video>();
        QCOMPARE(Forms::find<Video>()->window()->geometry().center(), Primary.center());
        Forms::show<Scanner>();   // placed by the window system on one monitor: kept to the primary
        QVERIFY(onPrimary(*Forms::find<Scanner>()));
    }

    void scannerStartCountsFromThePrimaryEdge()
    {
        Forms::get<Variables>();
        Forms::show<Scanner>();
        Scanner &s = *Forms::find<Scanner>();
        s.Text1->setText(QStringLiteral("start"));
        s.Text1_KeyPress(13);
        QCOMPARE(s.Left(), 50);
        // Scanner coordinates count from the primary's left edge (1280), not from the desktop
        // origin.
        QCOMPARE(s.window()->geometry().left(), Primary.left() + toPixelsX(50));
        Video &v = *Forms::find<Video>();
        QCOMPARE(v.Left(), s.Height());
        QCOMPARE(v.window()->geometry().topLeft(),
                 Primary.topLeft() + QPoint(toPixelsX(s.Height()), toPixelsY(s.Top())));
        QVERIFY(onPrimary(s) && onPrimary(v));
    }

    void errorReportPutsTheViewerAtThePrimaryEdge()
    {
        Forms::get<Variables>();
        // With engine creation failing, showing the Video also brings up the Debugger beside it.
        world->failEngines = true;
        Forms::show<Video>();
        Video &v = *Forms::find<Video>();
        Debugger &d = *Forms::find<Debugger>();
        QCOMPARE(v.Left(), 0);
        QCOMPARE(v.window()->geometry().left(), Primary.left());
        // `QRect::right()` is left + width - 1, so + 1 is the first column just past the viewer.
        QCOMPARE(d.window()->geometry().left(), v.window()->geometry().right() + 1);
        QVERIFY(onPrimary(v) && onPrimary(d));
    }
};

QTEST_MAIN(TestMonitors)
#include "tst_monitors.moc"
