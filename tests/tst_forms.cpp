// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// The window model: single instances, load on show or touch, unload once
// even when unloads nest, fresh reloads, close box, end of the run, and
// what shutdown refuses.

#include "platform/forms.h"
#include "platform/kernel32.h"
#include "platform/timer.h"
#include "support.h"

#include <QPointer>
#include <QTest>
#include <QWindow>

using namespace platform;

namespace {
// Events logged by Probe's handlers and by the hooks, in the order they happen; init clears it for
// each test.
QStringList g_events;
// A one-shot hook run inside Probe's Form_Unload, between "unload" and "unload done", so a test
// can act in the middle of an unload.
std::function<void()> g_duringUnload;

// The Probe is 1500 twips square, 100 pixels at 15 twips per pixel; Form_Load sets value from its
// design 0 to 1, which shows whether a load ran.
class Probe : public Form {
public:
    static constexpr const char *FormName = "Probe";
    Probe() : Form(QStringLiteral("Probe"))
    {
        designWindow(QStringLiteral("Probe"), BorderStyle::FixedToolWindow, 1500, 1500, StartPosition::Manual,
                     Qt::white);
        // Owned by the window, so reloadStartsAfreshFromTheDesign can check that unloading stops
        // it.
        ticker = new Timer(window(), QStringLiteral("Timer1"), 50);
    }
    void Form_Load() override
    {
        g_events << QStringLiteral("load");
        value = 1;
    }
    void Form_Unload() override
    {
        g_events << QStringLiteral("unload");
        if (g_duringUnload) {
            // Moved out and cleared before it runs, so a nested unload of the same form cannot run
            // the hook a second time.
            auto fn = std::move(g_duringUnload);
            g_duringUnload = nullptr;
            fn();
        }
        g_events << QStringLiteral("unload done");
    }
    int value = 0;
    Timer *ticker;
};

// A second form with no handlers, which keeps the run going while the Probe unloads.
class Other : public Form {
public:
    static constexpr const char *FormName = "Other";
    Other() : Form(QStringLiteral("Other")) {}
};
}   // namespace

class TestForms : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;

private slots:
    void init()
    {
        world = std::make_unique<TestWorld>();
        g_events.clear();
        g_duringUnload = nullptr;
    }
    void cleanup() { world.reset(); }

    void showLoadsOnceAndBringsForward()
    {
        Forms::show<Probe>();
        Forms::show<Probe>();
        QCOMPARE(g_events, QStringList{"load"});
        QVERIFY(Forms::find<Probe>()->window()->isVisible());
        QCOMPARE(Forms::loadedCount(), 1);
    }

    void touchLoadsWithoutShowing()
    {
        Probe &p = Forms::get<Probe>();
        QCOMPARE(g_events, QStringList{"load"});
        QVERIFY(p.isLoaded());
        QVERIFY(!p.window()->isVisible());
        QCOMPARE(&Forms::get<Probe>(), &p);
    }

    // Unloading a form that is not loaded logs nothing and does not end the run.
    void unloadOfAWindowNotLoadedDoesNothing()
    {
        Forms::unload<Probe>();
        QVERIFY(g_events.isEmpty());
        QCOMPARE(world->allUnloaded, 0);
    }

    // The old instance stays readable after its unload; the next get builds a new one with value
    // 1, not 42.
    void reloadStartsAfreshFromTheDesign()
    {
        Probe &first = Forms::get<Probe>();
        first.value = 42;
        Forms::unload<Probe>();
        QVERIFY(!Forms::isLoaded<Probe>());
        QVERIFY(!first.window()->isVisible());
        QVERIFY(!first.ticker->Enabled());   // destroyed with its timers
        Probe &second = Forms::get<Probe>();
        QVERIFY(&second != &first);
        QCOMPARE(second.value, 1);
        QCOMPARE(g_events, (QStringList{"load", "unload", "unload done", "load"}));
    }

    void closeBoxUnloads()
    {
        Forms::show<Probe>();
        Forms::find<Probe>()->window()->close();
        // Polled, in case the close-box unload completes only later in the event loop.
        QTRY_VERIFY(!Forms::isLoaded<Probe>());
        QCOMPARE(g_events, (QStringList{"load", "unload", "unload done"}));
    }

    // The run ends only when its last loaded form goes: Other keeps the count at 0 until it is
    // unloaded.
    void runEndsWithTheLastWindow()
    {
        Forms::load<Probe>();
        Forms::load<Other>();
        Forms::unload<Probe>();
        QCOMPARE(world->allUnloaded, 0);
        Forms::unload<Other>();
        QCOMPARE(world->allUnloaded, 1);
    }

    // The nested unload returns while the form is still loaded; only the outer one completes, and
    // the run ends once.
    void secondUnloadDuringTheFirstDoesNothing()
    {
        Forms::show<Probe>();
        g_duringUnload = [] {
            Forms::unload<Probe>();
            g_events << (Forms::isLoaded<Probe>() ? "still loaded" : "gone");
        };
        Forms::unload<Probe>();
        QCOMPARE(g_events, (QStringList{"load", "unload", "still loaded", "unload done"}));
        QVERIFY(!Forms::isLoaded<Probe>());
        QCOMPARE(world->allUnloaded, 1);
    }

    // A get during the unload returns the form being unloaded instead of loading a second one.
    void touchDuringUnloadGivesTheWindowGoingAway()
    {
        Forms::show<Probe>();
        Probe *dying = Forms::find<Probe>();
        Probe *touched = nullptr;
        g_duringUnload = [&] { touched = &Forms::get<Probe>(); };
        Forms::unload<Probe>();
        QCOMPARE(touched, dying);
        QVERIFY(!Forms::isLoaded<Probe>());
        QCOMPARE(g_events.count("load"), 1);
    }

    // A show asked for during the unload runs after "unload done", loading a new Probe; the run
    // does not end because a form is loaded again.
    void showDuringUnloadReopensAfterwards()
    {
        Forms::show<Probe>();
        Probe *first = Forms::find<Probe>();
        g_duringUnload = [] { Forms::show<Probe>(); };
        Forms::unload<Probe>();
        QCOMPARE(g_events, (QStringList{"load", "unload", "unload done", "load"}));
        Probe *second = Forms::find<Probe>();
        QVERIFY(second && second != first);
        QVERIFY(second->window()->isVisible());
        QVERIFY(!first->window()->isVisible());
        QCOMPARE(world->allUnloaded, 0);
    }

    // After beginShutdown, neither the reopen inside the unload nor a later show loads the Probe;
    // get returns an unloaded instance at its design value 0.
    void shutdownBringsNothingBack()
    {
        Forms::load<Other>();
        Forms::show<Probe>();
        g_duringUnload = [] { Forms::show<Probe>(); };   // a reopen asked for during shutdown
        Forms::beginShutdown();
        Forms::unload<Probe>();
        QVERIFY(!Forms::isLoaded<Probe>());

        Forms::show<Probe>();
        QVERIFY(!Forms::isLoaded<Probe>());
        Probe &ghost = Forms::get<Probe>();   // answers from its design
        QCOMPARE(ghost.value, 0);
        QVERIFY(!ghost.isLoaded());
        QVERIFY(!ghost.window()->isVisible());
        QVERIFY(!Forms::isLoaded<Probe>());
        QCOMPARE(g_events.count("load"), 1);

        Forms::unloadAll();
        QCOMPARE(Forms::loadedCount(), 0);
        QCOMPARE(world->allUnloaded, 1);
    }

    // unloadAll inside the handler unloads Other but leaves the running Probe unload alone, so one
    // form is still loaded at that point.
    void unloadAllLeavesARunningUnloadToItself()
    {
        Forms::show<Probe>();
        Forms::load<Other>();
        g_duringUnload = [] {
            Forms::unloadAll();
            g_events << QString::number(Forms::loadedCount());
        };
        Forms::unload<Probe>();
        QCOMPARE(g_events, (QStringList{"load", "unload", "1", "unload done"}));
        QCOMPARE(Forms::loadedCount(), 0);
        QCOMPARE(world->allUnloaded, 1);
    }

    // Unloaded forms are only freed outside handlers; the collect inside the test leaves one, the
    // collect through outsideHandlers frees it and its window.
    void deadWindowsAreFreedOnlyOutsideHandlers()
    {
        Forms::load<Probe>();
        QPointer<FormWindow> window = Forms::find<Probe>()->window();
        Forms::unload<Probe>();
        QCOMPARE(Forms::deadCount(), 1);
        Forms::collect();   // the test itself counts as a running handler
        QCOMPARE(Forms::deadCount(), 1);
        QVERIFY(window);
        world->outsideHandlers([] { Forms::collect(); });
        QCOMPARE(Forms::deadCount(), 0);
        QVERIFY(!window);   // the window went with its form
    }

    // On X every tool belongs to the full-screen window; one that goes sets
    // its tools free, as some window managers hide those of a gone owner.
    void theWindowsOfAWindowThatGoesStandAlone()
    {
        // Other's unload clears the Probe's transient parent even though Other's window object
        // still exists.
        Forms::show<Other>();
        Forms::show<Probe>();
        QPointer<QWindow> owner = Forms::find<Other>()->window()->windowHandle();
        QWindow *owned = Forms::find<Probe>()->window()->windowHandle();
        owned->setTransientParent(owner);
        Forms::unload<Other>();
        QVERIFY(owner);   // still there: its tools go free with the unload, not with its window
        QCOMPARE(owned->transientParent(), nullptr);
    }

    // At 15 twips per pixel: 3930 / 15 = 262 and 150 / 15 = 10, and the 1500-twip design is 100
    // pixels; Left() still reads back 3930.
    void twipsFollowTheScreen()
    {
        QCOMPARE(twipsPerPixelX(), 15.0);
        QCOMPARE(screenWidthTwips(), 1024 * 15);
        Probe &p = Forms::get<Probe>();
        p.Move(3930, 150);
        QCOMPARE(p.window()->pos(), QPoint(262, 10));
        QCOMPARE(p.Left(), 3930);
        QCOMPARE(p.window()->size(), QSize(100, 100));
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
