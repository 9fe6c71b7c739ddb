// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// Fades, opacity and stacking: the alpha values set, in order, and the
// normalised arguments, for every edge case of the three procedures.

#include "common/modwindowfunctions.h"
#include "support.h"

#include <QTest>
#include <limits>

using namespace modWindowFunctions;
using platform::isLayered;

namespace {
// Builds the alpha sequence a fade is expected to walk. The sign of step picks the direction, and
// `to` is included only when a step lands on it exactly: range(0, 252, 7) gives 0, 7, …, 252,
// which is 37 values.
QVector<int> range(int from, int to, int step)
{
    QVector<int> v;
    for (int i = from; step > 0 ? i <= to : i >= to; i += step)
        v << i;
    return v;
}
}   // namespace

class TestWindowFunctions : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;
    // Made anew in init for each test, so the alphas and calls recorded against it start empty.
    std::unique_ptr<QWidget> w;

private slots:
    void init()
    {
        world = std::make_unique<TestWorld>();
        w = std::make_unique<QWidget>();
    }
    // The widget is destroyed before the world it was recorded in.
    void cleanup()
    {
        w.reset();
        world.reset();
    }

    void fadeOutOneByOne()
    {
        QVERIFY(FadeWindow(w.get(), 255, 0, 1));
        // One alpha is set for each of the 256 steps from 255 down to 0, and then the end value is
        // set once more. That is why a second 0 follows.
        QVector<int> expected = range(255, 0, -1);
        expected << 0;
        QCOMPARE(world->user32.alphas(w.get()), expected);
        QCOMPARE(world->yields, 256);
        QVERIFY(isLayered(w.get()));
        // The window's style is read and written into layered mode before any alpha is set.
        QCOMPARE(world->user32.calls.mid(0, 2), (QStringList{"get -20", "set -20 0x80000"}));
    }

    void dockFadeStopsAt180()
    {
        QVERIFY(FadeWindow(w.get(), 255, 180, 5));
        // (255 - 180) / 5 = 15 steps, plus the start, gives 16 values and 16 yields, one for each
        // step. The final 180 set after the loop yields nothing.
        QVector<int> expected = range(255, 180, -5);
        QCOMPARE(expected.size(), 16);
        expected << 180;
        QCOMPARE(world->user32.alphas(w.get()), expected);
        QCOMPARE(world->yields, 16);
        QVERIFY(isLayered(w.get()));
        QCOMPARE(platform::layeredAlpha(w.get()), 180);
    }

    void fadeUpTo255LeavesLayeredMode()
    {
        QVERIFY(FadeWindow(w.get(), 180, 255, 5));
        QVector<int> expected = range(180, 255, 5);
        // Reaching 255 takes the window out of layered mode. The style write, then a last alpha of
        // 0, follow the final 255, and the Qt opacity is back to 1.0.
        expected << 255 << 0;
        QCOMPARE(world->user32.alphas(w.get()), expected);
        QVERIFY(!isLayered(w.get()));
        QCOMPARE(world->user32.calls.last(), QStringLiteral("alpha 0"));
        QCOMPARE(world->user32.calls.at(world->user32.calls.size() - 2), QStringLiteral("set -20 0x0"));
        QCOMPARE(w->windowOpacity(), 1.0);
    }

    // Start is clamped to 255, end is taken by magnitude (-10 becomes 10), and the step's sign is
    // made to match the direction. All three are written back through the reference arguments.
    void argumentsAreNormalisedInPlace()
    {
        std::int16_t start = 300, end = -10;
        std::int32_t step = 5;
        QVERIFY(FadeWindow(w.get(), start, end, step));
        QCOMPARE(start, std::int16_t(255));
        QCOMPARE(end, std::int16_t(10));
        QCOMPARE(step, -5);
        const QVector<int> alphas = world->user32.alphas(w.get());
        QCOMPARE(alphas.first(), 255);
        QCOMPARE(alphas.last(), 10);
        QCOMPARE(alphas.at(alphas.size() - 2), 10);   // 255 - 49 * 5 = 10 is a step itself

        std::int16_t s2 = 10, e2 = 200;
        std::int32_t st2 = -3;
        QVERIFY(FadeWindow(w.get(), s2, e2, st2));
        QCOMPARE(st2, 3);   // rising: the step becomes positive
    }

    void oddStepEndsWithTheExactEnd()
    {
        // 252 + 7 = 259 passes 255, so the loop stops at 252. The exact 255 is then set, then the
        // 0 that leaves layered mode.
        QVERIFY(FadeWindow(w.get(), 0, 255, 7));
        QVector<int> expected = range(0, 252, 7);
        expected << 255 << 0;
        QCOMPARE(world->user32.alphas(w.get()), expected);
        QVERIFY(!isLayered(w.get()));
    }

    void equalEndsSetNoAlpha()
    {
        // 400 clamps to 255, which equals the start, so the fade is refused. -40 and 40 likewise
        // meet at the magnitude 40.
        QVERIFY(!FadeWindow(w.get(), 255, 400, 5));
        QVERIFY(world->user32.alphas(w.get()).isEmpty());
        QVERIFY(isLayered(w.get()));   // already switched before the comparison
        QVERIFY(!FadeWindow(w.get(), -40, 40, 5));
        QVERIFY(world->user32.alphas(w.get()).isEmpty());
    }

    void overflowsReturnFalseWhereTheyHappen()
    {
        // A step beyond 16 bits: before any alpha.
        QVERIFY(!FadeWindow(w.get(), 0, 255, 40000));
        QVERIFY(world->user32.alphas(w.get()).isEmpty());

        // The first addition carries the counter past 32767: one step is set.
        world->user32.clear();
        // 10 is set and yielded once. Adding 32767 to it then overflows the 16-bit counter.
        QVERIFY(!FadeWindow(w.get(), 10, 255, 32767));
        QCOMPARE(world->user32.alphas(w.get()), QVector<int>{10});
        QCOMPARE(world->yields, 1);

        // abs(-32768) overflows at 16 bits, abs(INT32_MIN) at 32 bits.
        world->user32.clear();
        QVERIFY(!FadeWindow(w.get(), -32768, 0, 5));
        QVERIFY(world->user32.alphas(w.get()).isEmpty());
        std::int16_t s = 255, e = 0;
        std::int32_t st = std::numeric_limits<std::int32_t>::min();
        QVERIFY(!FadeWindow(w.get(), s, e, st));
        QVERIFY(world->user32.alphas(w.get()).isEmpty());
    }

    void zeroStepIsRefused()
    {
        QVERIFY(!FadeWindow(w.get(), 0, 255, 0));
        QVERIFY(!FadeWindow(w.get(), 255, 0, 0));
        QVERIFY(world->user32.alphas(w.get()).isEmpty());
    }

    // Each row gives the argument, whether the window ends layered, the single alpha recorded, and
    // the argument as normalised in place. 256 clamps and negatives lose their sign. 255 leaves
    // layered mode and records 0, as a fade to 255 does.
    void opacity_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("layered");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("normalised");
        QTest::newRow("255") << 255 << false << 0 << 255;
        QTest::newRow("256") << 256 << false << 0 << 255;
        QTest::newRow("-255") << -255 << false << 0 << 255;
        QTest::newRow("180") << 180 << true << 180 << 180;
        QTest::newRow("-180") << -180 << true << 180 << 180;
        QTest::newRow("0") << 0 << true << 0 << 0;
    }
    void opacity()
    {
        QFETCH(int, alpha);
        QFETCH(bool, layered);
        QFETCH(int, set);
        QFETCH(int, normalised);
        std::int16_t a = std::int16_t(alpha);
        QVERIFY(SetWindowOpacity(w.get(), a));
        QCOMPARE(int(a), normalised);
        QCOMPARE(isLayered(w.get()), layered);
        QCOMPARE(world->user32.alphas(w.get()), QVector<int>{set});
        // While layered, the Qt opacity follows the alpha: 180 gives 180 / 255 ≈ 0.706.
        QCOMPARE(w->windowOpacity(), layered ? set / 255.0 : 1.0);
    }

    void opacityOverflow()
    {
        // -32768 has no positive 16-bit magnitude, so the call fails before the style is touched.
        QVERIFY(!SetWindowOpacity(w.get(), -32768));
        QVERIFY(world->user32.alphas(w.get()).isEmpty());
        QVERIFY(!isLayered(w.get()));
    }

    void topmost()
    {
        // Turning it on and off each ends in one positioning call, differing only in the first
        // value. The window stays visible both times.
        QVERIFY(SetWindowTopmost(w.get(), true));
        QCOMPARE(world->user32.calls.last(), QStringLiteral("pos -1 0x53"));
        QVERIFY(w->isVisible());
        QVERIFY(platform::isTopmost(w.get()));
        bool off = false;
        QVERIFY(SetWindowTopmost(w.get(), off));
        QCOMPARE(world->user32.calls.last(), QStringLiteral("pos -2 0x53"));
        QVERIFY(!platform::isTopmost(w.get()));
        QVERIFY(w->isVisible());
    }

    // onYield runs at each yield of the outer fade. At the first one, the whole inner fade of 16
    // steps plus its final 180 (17 alphas) runs to completion. The outer fade still records its 52
    // steps plus the final 0.
    void otherHandlersRunDuringAFade()
    {
        // A fade started inside another one completes before the first goes on.
        QWidget other;
        bool nested = false;
        world->onYield = [&] {
            if (!nested) {
                nested = true;
                FadeWindow(&other, 255, 180, 5);
                QCOMPARE(world->user32.alphas(&other).size(), 17);
            }
        };
        QVERIFY(FadeWindow(w.get(), 255, 0, 5));
        QCOMPARE(world->user32.alphas(w.get()).size(), 53);
    }
};

QTEST_MAIN(TestWindowFunctions)
#include "tst_windowfunctions.moc"
