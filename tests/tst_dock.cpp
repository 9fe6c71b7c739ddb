// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// The launcher bar: its design, where it sits and how it shows, the tool
// toggles and their lit icons, the exit, and clicks that land while windows
// are fading out.

#include "console/debugger.h"
#include "console/scanner.h"
#include "dock/dock.h"
#include "shell/closing.h"
#include "shell/desktop.h"
#include "shell/processing.h"
#include "common/variables.h"
#include "support.h"
#include "tooltable.h"
#include "viewer/video.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

using namespace platform;

namespace {

// The three tools by their index in Tools. The int "tool" columns of the tests index the same
// table, and openTools lists names in this order, as the expected "Video Debugger Scanner" shows.
const Tool &VideoTool = Tools[0];
const Tool &DebuggerTool = Tools[1];
const Tool &ScannerTool = Tools[2];

// A tool counts as open when the form its find() returns passes the form-level isOpen. This
// overload only adapts a Tool entry to that check.
bool isOpen(const Tool &t) { return isOpen(t.find()); }

bool isLit(const Dock &d, const Tool &t) { return shows(d.*t.icon, d.*t.lit); }
bool isUnlit(const Dock &d, const Tool &t) { return shows(d.*t.icon, d.*t.normal); }

// Empty when every tool is in step with the dock: its variable reads "Open"
// exactly while it is open ("Close" otherwise), and its icon is lit exactly
// then; the Scanner's icon is also lit while a strip is on its way to it.
QString toolsOutOfStep()
{
    // Without the dock or the variables there is nothing to compare. The reason comes back as a
    // non-empty fault text, so the caller's check fails instead of dereferencing null.
    Dock *dock = Forms::find<Dock>();
    Variables *v = Forms::find<Variables>();
    if (!dock || !v)
        return QStringLiteral("no dock or no shared variables");
    // Every fault is collected rather than stopping at the first, so one failed check names each
    // tool that is out of step.
    QStringList faults;
    for (const Tool &t : Tools) {
        const bool open = isOpen(t);
        const QString value = v->*t.variable;
        // The comparison is exact. "open", "Close " or an empty text all count as out of step,
        // which is what anyOtherVariableTextCountsAsOpen feeds in.
        if (value != QLatin1String(open ? "Open" : "Close"))
            faults
                << QStringLiteral("%1 %2 but its variable reads \"%3\"").arg(t.name, open ? "open" : "closed", value);
        const bool lit = isLit(*dock, t);
        // An icon matching neither holder is reported on its own. It then also fails the lit check
        // below, since lit is false.
        if (!lit && !isUnlit(*dock, t))
            faults << QStringLiteral("%1 icon shows neither of its pictures").arg(t.name);
        // Example: once the Scanner icon is clicked and until the strip's 200th tick, the Scanner
        // is still closed but its icon must already be lit, so litWanted comes true only through
        // stripLeadsToTheScanner.
        const bool litWanted = open || (&t == &ScannerTool && stripLeadsToTheScanner());
        if (lit != litWanted)
            faults << QStringLiteral("%1 %2 but its icon is %3")
                          .arg(t.name, open ? "open" : "closed", lit ? "lit" : "unlit");
    }
    // An empty join means no fault; VERIFY_TOOLS_IN_STEP turns any other text into the failure
    // message.
    return faults.join(QStringLiteral("; "));
}

// The do/while makes the macro act as one statement after an if or inside a loop. The out-of-step
// text becomes the QVERIFY2 message.
#define VERIFY_TOOLS_IN_STEP()                                                                                         \
    do {                                                                                                               \
        const QString out = toolsOutOfStep();                                                                          \
        QVERIFY2(out.isEmpty(), qPrintable(out));                                                                      \
    } while (false)

// The alphas a fade sets: each step, then the end value once more.
QVector<int> fadeSteps(int from, int to, int step)
{
    // For a falling fade, step is negative and the loop runs while a is at least to.
    // fadeSteps(255, 180, -5) gives 255, 250, ..., 180 (16 values) and then 180 again, 17 alphas
    // in all. fadeSteps(255, 0, -5) gives 52 values plus the repeated 0.
    QVector<int> out;
    for (int a = from; step < 0 ? a >= to : a <= to; a += step)
        out << a;
    // The end value is appended even when the loop already reached it, matching a fade that sets
    // its final alpha once more after the steps.
    out << to;
    return out;
}

// Names of the open tools in Tools order, separated by spaces, and empty when none is open. The
// expected strings in the tests depend on that order.
QString openTools()
{
    QStringList names;
    for (const Tool &t : Tools)
        if (isOpen(t))
            names << t.name;
    return names.join(QLatin1Char(' '));
}

// Tells which window changed its opacity since the last look.
class FadeWatch {
public:
    // Only a reference to the recorder is kept, so a FadeWatch must not outlive the TestWorld that
    // owns it.
    FadeWatch(const RecordingUser32 &user32) : m_user32(user32) {}
    void watch(const QString &name, Form *form)
    {
        // A null form is skipped. The number of alphas already recorded is the starting point, so
        // only later changes count as fading.
        if (form)
            m_windows.push_back({name, form->hWnd(), int(m_user32.alphas(form->hWnd()).size())});
    }
    // Compares each watched window's alpha count with the last look and stores the new count. When
    // several windows changed, the one watched last wins; an empty name means none changed. It is
    // called once per yield, when a fade has just set an alpha.
    QString fading()
    {
        QString name;
        for (auto &w : m_windows) {
            const int n = int(m_user32.alphas(w.hwnd).size());
            if (n != w.seen) {
                w.seen = n;
                name = w.name;
            }
        }
        return name;
    }

private:
    // One watched window. The handle is taken once, at watch time, so fading never touches the
    // form again; seen is the alpha count at the last look.
    struct Watched {
        QString name;
        HWND hwnd;
        int seen;
    };
    const RecordingUser32 &m_user32;
    std::vector<Watched> m_windows;
};

// The windows loaded when the exit starts, with the notice the exit shows:
// none of them may come back afresh, and no other window may appear.
class Survivors {
public:
    // Snapshots every form loaded at construction. Forms that unload later are simply no longer
    // listed, which is allowed.
    Survivors()
    {
        for (Form *f : Forms::loaded())
            m_forms << f;
    }
    // Lists the forms loaded now that were not in the snapshot. The first Closing form met is
    // accepted once and joins the snapshot. Any other newcomer is reported, a second Closing
    // included, with " again" when a form of that name was in the snapshot: a reloaded Variables
    // shows as "Variables again". Such newcomers are not added, so they are reported at every
    // call.
    QString newcomers()
    {
        QStringList out;
        for (Form *f : Forms::loaded()) {
            if (m_forms.contains(f))
                continue;
            if (f->name() == QStringLiteral("Closing") && !m_noticeSeen) {
                m_noticeSeen = true;
                m_forms << f;
                continue;
            }
            bool again = false;
            for (Form *g : m_forms)
                again = again || g->name() == f->name();
            out << (again ? f->name() + QStringLiteral(" again") : f->name());
        }
        return out.join(QStringLiteral(", "));
    }

private:
    QList<Form *> m_forms;
    bool m_noticeSeen = false;
};

// Drops only a repeat of the last entry. A per-yield log shrinks to one line per run of equal
// states, while a state that returns after another is logged again.
void addOnce(QStringList &log, const QString &entry)
{
    if (log.isEmpty() || log.last() != entry)
        log << entry;
}

}   // namespace

// Qt Test runs each private slot as a test, and a data-driven slot once per row of its _data slot.
// init and cleanup give every run its own TestWorld.
class TestDock : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;

    // The run as the start-up leaves it: desktop, shared variables, the dock up.
    Dock &startRun()
    {
        // Showing the desktop starts the start-up strip; the dock only comes up once runStrip has
        // ticked that strip to its end.
        Forms::show<Desktop>();
        runStrip();
        // The recorder and the yield counter are cleared, so later counts and alpha lists hold
        // only what the test itself causes.
        world->user32.clear();
        world->yields = 0;
        return *Forms::find<Dock>();
    }

    // Ticks the strip until it is done; the number of ticks it took.
    int runStrip()
    {
        // The loop stops as soon as there is no strip, the strip is no longer loaded, or its timer
        // is off. The 1000-tick cap ends a strip that never stops. A full strip takes 200 ticks,
        // as scannerIconClickedDuringTheStartUpStripsFade counts; with no strip the result is 0.
        Processing *p = Forms::find<Processing>();
        int ticks = 0;
        while (p && p->state() == Form::State::Loaded && p->Timer1->Enabled() && ticks < 1000) {
            p->Timer1_Timer();
            ++ticks;
        }
        return ticks;
    }

    // Opens a tool with its icon; the Scanner's strip is run to its end.
    void openWithDock(Dock &dock, const Tool &t)
    {
        // Only the Scanner goes through a strip; for the other two tools the click alone is the
        // whole step.
        click(dock.*t.icon);
        if (&t == &ScannerTool)
            runStrip();
    }

    // Opens all three tools from the dock in Tools order, then clears the record again, so an exit
    // test counts only the exit's calls and yields.
    Dock &startWithAllToolsOpen()
    {
        Dock &dock = startRun();
        for (const Tool &t : Tools)
            openWithDock(dock, t);
        world->user32.clear();
        world->yields = 0;
        return dock;
    }

    // Each row gives an index into Tools: 0 the viewer, 1 the debugger, 2 the scanner.
    static void addToolRows()
    {
        QTest::addColumn<int>("tool");
        QTest::newRow("viewer") << 0;
        QTest::newRow("debugger") << 1;
        QTest::newRow("scanner") << 2;
    }

    // The end every exit must reach: nothing left, the run ended once.
    void verifyRunEnded(Dock &dock)
    {
        // Pending events run first, so deferred unloads finish. allUnloaded must be exactly 1, so
        // a run ended twice, for instance by a second exit click, fails here.
        QCoreApplication::processEvents();
        QCOMPARE(Forms::loadedCount(), 0);
        QCOMPARE(world->allUnloaded, 1);
        QVERIFY(!dock.window()->isVisible());
    }

private slots:
    // Runs before each test and each data row, so no form or recorded call carries over from one
    // run to the next.
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    // ------------------------------------------------------------ design

    void barIsABorderlessStripWithItsPicture()
    {
        // get loads the dock on its own, without the desktop or a strip, so only its design is
        // checked here.
        Dock &dock = Forms::get<Dock>();
        QCOMPARE(dock.Caption(), QStringLiteral(" "));
        QCOMPARE(dock.window()->size(), QSize(500, 74));
        QVERIFY(dock.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(dock.window()->palette().color(QPalette::Window), QColor(Qt::black));
        // The picture is one pixel taller than the 74-pixel window and placed at its corner, so
        // its last row falls outside the bar.
        QCOMPARE(dock.Bar->pixmap().size(), QSize(500, 75));
        QCOMPARE(dock.Bar->pos(), QPoint(0, 0));
    }

    void iconsAndHoldersAreDesigned_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("clickable");
        // Each row holds the number used in the control names, the icon's rectangle in the dock
        // window, and whether it reacts to a click and so needs an accessible name.
        QTest::newRow("Image1") << 1 << QRect(27, 21, 46, 36) << true;
        QTest::newRow("Image4") << 4 << QRect(96, 21, 46, 36) << true;
        QTest::newRow("Image5") << 5 << QRect(162, 24, 46, 34) << true;
        QTest::newRow("Image6") << 6 << QRect(219, 24, 46, 34) << false;
        QTest::newRow("Image7") << 7 << QRect(282, 24, 46, 34) << false;
        QTest::newRow("Image8") << 8 << QRect(354, 18, 49, 40) << false;
        QTest::newRow("Image9") << 9 << QRect(435, 18, 43, 42) << true;
    }
    void iconsAndHoldersAreDesigned()
    {
        QFETCH(int, n);
        QFETCH(QRect, place);
        QFETCH(bool, clickable);
        Dock &dock = Forms::get<Dock>();
        // The names follow a pattern. For n = 4, the icon is Image4, its normal holder Image44 and
        // its lit holder Image4H.
        const QString name = QStringLiteral("Image%1").arg(n);
        auto *icon = dock.window()->findChild<Image *>(name);
        auto *normal = dock.window()->findChild<Image *>(name + QString::number(n));
        auto *lit = dock.window()->findChild<Image *>(name + QLatin1Char('H'));
        QVERIFY(icon && normal && lit);

        QCOMPARE(icon->geometry(), place);
        QVERIFY(icon->isVisibleTo(dock.window()));
        QVERIFY(!normal->isVisibleTo(dock.window()));
        QVERIFY(!lit->isVisibleTo(dock.window()));
        // Each control takes its picture's size; both holders have the icon's size.
        QCOMPARE(icon->Picture().size(), place.size());
        QCOMPARE(normal->Picture().size(), place.size());
        QCOMPARE(lit->Picture().size(), place.size());
        QCOMPARE(normal->size(), place.size());
        QCOMPARE(lit->size(), place.size());
        // The icon starts with the normal picture; the lit one is another picture.
        QVERIFY(shows(icon, normal));
        QVERIFY(normal->Picture().toImage() != lit->Picture().toImage());
        // The holders lie outside the visible bar.
        QVERIFY(!QRect(QPoint(0, 0), dock.window()->size()).intersects(normal->geometry()));
        QVERIFY(!QRect(QPoint(0, 0), dock.window()->size()).intersects(lit->geometry()));

        // Only the four clickable icons must have a name; the three plain pictures may have none.
        if (clickable)
            QVERIFY(!icon->accessibleName().isEmpty());
    }

    void clickableIconsHaveDistinctAccessibleNames()
    {
        Dock &dock = Forms::get<Dock>();
        QStringList names;
        // The viewer, debugger, scanner and exit icons. After duplicates are removed all four
        // names must remain, and none may be empty.
        for (Image *icon : {dock.Image1, dock.Image4, dock.Image5, dock.Image9})
            names << icon->accessibleName();
        names.removeDuplicates();
        QCOMPARE(names.size(), 4);
        QVERIFY(!names.contains(QString()));
    }

    // The keyboard: the seven icons in their order, Tab and the arrows
    // going round, Home and End; Return and space click; the ring only
    // once a key has been pressed, never from the mouse.
    void iconsAreReachedAndClickedByTheKeyboard()
    {
        Dock &dock = startRun();
        QWidget *w = dock.window();
        // QTRY waits because activation is asynchronous. The keys below go to the focus widget and
        // need the dock active.
        QTRY_VERIFY(w->isActiveWindow());
        const QList<Image *> icons{dock.Image1, dock.Image4, dock.Image5, dock.Image6,
                                   dock.Image7, dock.Image8, dock.Image9};
        // The index of the focused icon in the list, or -1 when the focus is elsewhere.
        auto focused = [&] { return int(icons.indexOf(qobject_cast<Image *>(QApplication::focusWidget()))); };
        auto ringed = [&] {
            QList<int> out;
            for (int i = 0; i < icons.size(); ++i)
                if (icons[i]->showsFocus())
                    out << i;
            return out;
        };
        // Grabbed before any key, to prove that a mouse click leaves the picture unchanged and
        // that the first key changes it.
        const QImage before = w->grab().toImage();

        // The mouse: a click neither takes the focus nor draws anything.
        QCOMPARE(focused(), 0);   // the window's first tab stop, silently
        // Image6 is one of the pictures without an action, so the click also opens nothing.
        click(dock.Image6);
        QCOMPARE(focused(), 0);
        QCOMPARE(ringed(), QList<int>());
        QCOMPARE(w->grab().toImage(), before);

        auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        key(Qt::Key_Right);   // the first key shows the ring, and moves
        QCOMPARE(focused(), 1);
        QCOMPARE(ringed(), QList<int>{1});
        QVERIFY(w->grab().toImage() != before);
        key(Qt::Key_Home);
        QCOMPARE(ringed(), QList<int>{0});
        QList<int> order;
        // Seven Tabs from index 0 visit 1 to 6, then wrap to 0.
        for (int i = 0; i < 7; ++i) {
            key(Qt::Key_Tab);
            order << focused();
        }
        QCOMPARE(order, (QList<int>{1, 2, 3, 4, 5, 6, 0}));
        order.clear();
        // Starting from 0: Left wraps to 6, Up goes to 5, Right to 6, Down wraps to 0, Home stays
        // at 0 and End goes to 6.
        for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Home, Qt::Key_End})
            key(k), order << focused();
        QCOMPARE(order, (QList<int>{6, 5, 6, 0, 0, 6}));
        // Shift+Tab steps back from 6 to 5, the picture Image8, where the Return below must open
        // nothing.
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(ringed(), QList<int>{5});

        // Return and space act as a click; the pictures without action do nothing.
        key(Qt::Key_Return);
        QCOMPARE(openTools(), QString());
        dock.Image4->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        QVERIFY(isOpen(DebuggerTool));
        // The dock is made active again and QTRY waits until Image4 has the focus. Only then does
        // the Return reach the dock and close the Debugger.
        dock.window()->activateWindow();
        QTRY_VERIFY(dock.Image4->hasFocus());
        key(Qt::Key_Return);
        QTRY_VERIFY(!isOpen(DebuggerTool));
        VERIFY_TOOLS_IN_STEP();
    }

    // What a screen reader is given: a window named "Syrel" holding seven
    // icons (the bar and the hidden holders left out), four of them
    // buttons whose press action clicks, after the reader's call is over.
    void iconsAreButtonsForAScreenReader()
    {
        Dock &dock = startRun();
        // The expected children are the seven icons in focus order; neither the bar picture nor
        // the hidden holders may appear.
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(dock.window());
        QCOMPARE(bar->role(), QAccessible::Window);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Syrel"));
        QStringList children;
        for (int i = 0; i < bar->childCount(); ++i) {
            QAccessibleInterface *c = bar->child(i);
            // Each child must also be found again at its own index.
            QCOMPARE(bar->indexOfChild(c), i);
            const bool button = c->role() == QAccessible::Button;
            // The press action must exist exactly on the children with the button role.
            QCOMPARE(c->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()), button);
            children << (button ? QStringLiteral("button ") : QStringLiteral("picture ")) + c->text(QAccessible::Name);
        }
        QCOMPARE(children,
                 (QStringList{"button Syrel World Viewer", "button Debugger", "button Scanner", "picture Lignes",
                              "picture Trapèze", "picture Flèche vers le bas", "button Quitter Syrel"}));
        // Child 1 is the Debugger's button. The tool must still be closed when the call returns,
        // and open once events run, which QTRY allows.
        bar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!isOpen(DebuggerTool));
        QTRY_VERIFY(isOpen(DebuggerTool));
        VERIFY_TOOLS_IN_STEP();
    }

    // ------------------------------------------------------- load, unload

    void loadPlacesTheBarNearTheBottomCentre_data()
    {
        // Left and Top are in twips, 15 per pixel. For 1024x768: Left = (1024 - 500) / 2 * 15 =
        // 3930, and Top = 768 * 15 - 74 * 15 - 290 = 10120, about 674.7 pixels.
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("1024x768") << QSize(1024, 768) << 3930 << 10120;
        QTest::newRow("1600x1200") << QSize(1600, 1200) << 8250 << 16600;
    }
    void loadPlacesTheBarNearTheBottomCentre()
    {
        QFETCH(QSize, screen);
        QFETCH(int, left);
        QFETCH(int, top);
        setScreenOverride(screen);
        // The shared variables are loaded first, as in a run, where they exist before the dock
        // shows.
        Forms::get<Variables>();
        Forms::show<Dock>();
        Dock &dock = *Forms::find<Dock>();
        QCOMPARE(dock.Left(), left);
        QCOMPARE(dock.Top(), top);
        const QPoint px = dock.window()->pos();
        // The pixel position may differ from twips / 15 by one because of rounding.
        QVERIFY2(qAbs(px.x() - left / 15.0) <= 1.0, qPrintable(QString::number(px.x())));
        QVERIFY2(qAbs(px.y() - top / 15.0) <= 1.0, qPrintable(QString::number(px.y())));
        // Centred, with 290 twips (about 19 px) of screen below the bar.
        QCOMPARE(screen.height() - (px.y() + dock.window()->height()), 19);
    }

    void loadPutsTheBarOnTopAndTranslucent()
    {
        Forms::get<Variables>();
        Forms::show<Dock>();
        Dock &dock = *Forms::find<Dock>();
        QVERIFY(dock.window()->isVisible());
        // The window state is read back from the recorded calls. The single 180 alpha must be the
        // only one set on the dock's handle.
        QVERIFY(isTopmost(dock.hWnd()));
        QVERIFY(isLayered(dock.hWnd()));
        QCOMPARE(layeredAlpha(dock.hWnd()), 180);
        QCOMPARE(world->user32.alphas(dock.hWnd()), QVector<int>{180});
        // On top first, then translucent.
        const QStringList &calls = world->user32.calls;
        // The recorded calls are text. The topmost call must come before the alpha call; if the
        // alpha call is missing, indexOf gives -1 and the second check fails too.
        const int onTop = int(calls.indexOf(QStringLiteral("pos -1 0x53")));
        QVERIFY(onTop >= 0);
        QVERIFY(onTop < calls.indexOf(QStringLiteral("alpha 180")));
    }

    void unloadFadesFromOpaqueDownTo180()
    {
        Forms::get<Variables>();
        Forms::show<Dock>();
        Dock &dock = *Forms::find<Dock>();
        // Cleared so the alphas after the unload hold only the fade, not the 180 set at load.
        world->user32.clear();
        QStringList during;
        // Logged at every yield of the fade. addOnce keeps one line per distinct state, so the
        // single expected line proves the dock stays loaded and visible through all 16 yields.
        world->onYield = [&] {
            addOnce(
                during,
                QStringLiteral("loaded %1, visible %2").arg(Forms::isLoaded<Dock>()).arg(dock.window()->isVisible()));
        };
        Forms::unload<Dock>();
        // 255 down to 180 in steps of 5 gives 16 alphas plus the repeated 180; one yield per step
        // makes the 16 yields.
        QCOMPARE(world->user32.alphas(dock.hWnd()), fadeSteps(255, 180, -5));
        QCOMPARE(world->yields, 16);
        QCOMPARE(during, QStringList{"loaded 1, visible 1"});
        QVERIFY(!Forms::isLoaded<Dock>());
        QVERIFY(!dock.window()->isVisible());
    }

    // ------------------------------------------------------------ toggles

    void toolIconOpensAndClosesItsTool_data() { addToolRows(); }
    void toolIconOpensAndClosesItsTool()
    {
        QFETCH(int, tool);
        const Tool &t = Tools[tool];
        Dock &dock = startRun();
        Variables &v = *Forms::find<Variables>();
        // Before any click, every tool is closed, its variable reads "Close" and its icon is
        // unlit.
        VERIFY_TOOLS_IN_STEP();

        openWithDock(dock, t);
        QVERIFY(isOpen(t));
        QVERIFY(t.find()->window()->isVisible());
        QCOMPARE(v.*t.variable, QStringLiteral("Open"));
        QVERIFY(isLit(dock, t));
        VERIFY_TOOLS_IN_STEP();

        click(dock.*t.icon);
        QVERIFY(!isOpen(t));
        QCOMPARE(v.*t.variable, QStringLiteral("Close"));
        QVERIFY(isUnlit(dock, t));
        // Closing the Scanner from its icon starts no strip.
        QVERIFY(!Forms::isLoaded<Processing>());
        VERIFY_TOOLS_IN_STEP();

        // And once more: it opens again.
        openWithDock(dock, t);
        QVERIFY(isOpen(t));
        QVERIFY(isLit(dock, t));
        VERIFY_TOOLS_IN_STEP();
        // Toggling tools never ends the run.
        QCOMPARE(world->allUnloaded, 0);
    }

    void toolsOpenSideBySide()
    {
        Dock &dock = startRun();
        for (const Tool &t : Tools) {
            openWithDock(dock, t);
            VERIFY_TOOLS_IN_STEP();
        }
        QCOMPARE(openTools(), QStringLiteral("Video Debugger Scanner"));
        // Image4 is the Debugger's icon. Closing the Debugger leaves the other two tools open and
        // lit.
        click(dock.Image4);
        QCOMPARE(openTools(), QStringLiteral("Video Scanner"));
        QVERIFY(isUnlit(dock, DebuggerTool));
        QVERIFY(isLit(dock, VideoTool));
        QVERIFY(isLit(dock, ScannerTool));
        VERIFY_TOOLS_IN_STEP();
    }

    void twoViewerClicksEndUnlitAndClosed()
    {
        Dock &dock = startRun();
        click(dock.Image1);
        click(dock.Image1);
        QVERIFY(isUnlit(dock, VideoTool));
        QCOMPARE(Forms::find<Variables>()->FormVideo, QStringLiteral("Close"));
        QVERIFY(!Forms::isLoaded<Video>());
        // The viewer faded out on its way.
        QCOMPARE(world->yields, 52);
        VERIFY_TOOLS_IN_STEP();
    }

    void anyOtherVariableTextCountsAsOpen_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("toolOpen");
        QTest::addColumn<QString>("text");
        // Three tools, four texts, open and closed: 24 rows. None of the texts is exactly "Close",
        // and the empty text is among them.
        for (int i = 0; i < 3; ++i) {
            for (const char *text : {"open", "close", "Close ", ""}) {
                QTest::addRow("%s, open, \"%s\"", Tools[i].name, text) << i << true << QString::fromUtf8(text);
                QTest::addRow("%s, closed, \"%s\"", Tools[i].name, text) << i << false << QString::fromUtf8(text);
            }
        }
    }
    void anyOtherVariableTextCountsAsOpen()
    {
        QFETCH(int, tool);
        QFETCH(bool, toolOpen);
        QFETCH(QString, text);
        const Tool &t = Tools[tool];
        Dock &dock = startRun();
        Variables &v = *Forms::find<Variables>();
        if (toolOpen)
            openWithDock(dock, t);
        // Written after opening, so the click sees the odd text and not the "Open" that opening
        // set.
        v.*t.variable = text;

        // The icon treats any text but "Close" as open: it closes an open tool and opens nothing
        // for a closed one.
        click(dock.*t.icon);
        QVERIFY(isUnlit(dock, t));
        QVERIFY(!isOpen(t));
        QVERIFY(!Forms::isLoaded<Processing>());   // the Scanner's icon starts no strip either
        // A tool that was open says "Close" as it goes; nobody writes it otherwise.
        QCOMPARE(v.*t.variable, toolOpen ? QStringLiteral("Close") : text);
    }

    void scannerIconAlwaysSendsTheStripToTheScanner()
    {
        Dock &dock = startRun();
        Variables &v = *Forms::find<Variables>();
        // "Loading" is what the start-up left. The click must overwrite it, whichever way the
        // click goes.
        QCOMPARE(v.Processing, QStringLiteral("Loading"));
        click(dock.Image5);
        QCOMPARE(v.Processing, QStringLiteral("Scanner"));
        runStrip();
        QVERIFY(isOpen(ScannerTool));

        // Reset to show that the closing click writes "Scanner" again, rather than leaving an
        // earlier value in place.
        v.Processing = QStringLiteral("Loading");
        click(dock.Image5);   // the closing click
        QVERIFY(!isOpen(ScannerTool));
        QCOMPARE(v.Processing, QStringLiteral("Scanner"));
        QVERIFY(!Forms::isLoaded<Processing>());
        VERIFY_TOOLS_IN_STEP();
    }

    void scannerOpensAtTheEndOfTheStrip()
    {
        Dock &dock = startRun();
        Variables &v = *Forms::find<Variables>();
        click(dock.Image5);
        // The icon is lit at the click, although the Scanner itself opens only at the strip's end.
        QVERIFY(isLit(dock, ScannerTool));
        Processing *strip = Forms::find<Processing>();
        QVERIFY(strip);
        QVERIFY(strip->window()->isVisible());
        // The new strip starts empty and visible, and the variable still reads "Close" because the
        // Scanner is not loaded yet.
        QCOMPARE(strip->ProgressBar1->Value(), 0.0f);
        QCOMPARE(v.Scanner, QStringLiteral("Close"));
        QVERIFY(!Forms::isLoaded<Scanner>());
        VERIFY_TOOLS_IN_STEP();

        QStringList atFade;
        world->onYield = [&] {
            addOnce(atFade, QStringLiteral("scanner %1, lit %2, variable %3")
                                .arg(isOpen(ScannerTool))
                                .arg(isLit(dock, ScannerTool))
                                .arg(v.Scanner));
        };
        // Ticks 1 to 199 leave the strip one tick short of its end.
        for (int tick = 1; tick < 200; ++tick)
            strip->Timer1_Timer();
        QVERIFY(!Forms::isLoaded<Scanner>());
        QVERIFY(isLit(dock, ScannerTool));
        strip->Timer1_Timer();                                              // the 200th
        // The watcher runs during the fade that follows the 200th tick. Its single line shows the
        // Scanner already loaded, lit and "Open" at every yield.
        QCOMPARE(atFade, QStringList{"scanner 1, lit 1, variable Open"});   // shown before the strip fades
        QVERIFY(!Forms::isLoaded<Processing>());
        QVERIFY(isOpen(ScannerTool));
        QVERIFY(isLit(dock, ScannerTool));
        QCOMPARE(v.Scanner, QStringLiteral("Open"));
        VERIFY_TOOLS_IN_STEP();
    }

    void secondScannerClickDuringTheStripStartsNoSecondStrip()
    {
        Dock &dock = startRun();
        click(dock.Image5);
        Processing *strip = Forms::find<Processing>();
        // 60 ticks fill the bar to 30, half a unit per tick. The record is then cleared, so any
        // fade of the strip would show up as alphas.
        for (int tick = 0; tick < 60; ++tick)
            strip->Timer1_Timer();
        world->user32.clear();

        click(dock.Image5);
        // The click finds the strip running and leaves it as it was: same form, same value, timer
        // on, no alpha set.
        QCOMPARE(Forms::find<Processing>(), strip);
        QCOMPARE(strip->ProgressBar1->Value(), 30.0f);
        QVERIFY(strip->Timer1->Enabled());
        QVERIFY(isLit(dock, ScannerTool));
        QCOMPARE(Forms::find<Variables>()->Scanner, QStringLiteral("Close"));
        QVERIFY(world->user32.alphas(strip->hWnd()).isEmpty());
        VERIFY_TOOLS_IN_STEP();

        // The rest of the first strip, and no more.
        QCOMPARE(runStrip(), 140);
        QVERIFY(isOpen(ScannerTool));
        QVERIFY(!Forms::isLoaded<Processing>());
        VERIFY_TOOLS_IN_STEP();
    }

    void toolClosedByItsCloseBoxUnlightsItsIcon_data() { addToolRows(); }
    void toolClosedByItsCloseBoxUnlightsItsIcon()
    {
        QFETCH(int, tool);
        const Tool &t = Tools[tool];
        Dock &dock = startRun();
        openWithDock(dock, t);
        // Kept to prove that reopening gives a new form rather than showing the old one again.
        Form *first = t.find();
        QVERIFY(isLit(dock, t));

        // The close goes through the window's own close handling; QTRY lets the tool's fade and
        // unload finish.
        first->window()->close();
        QTRY_VERIFY(!isOpen(t));
        // find returns null afterwards, so the form was unloaded, not just hidden.
        QVERIFY(!t.find());
        QVERIFY(isUnlit(dock, t));
        QCOMPARE(Forms::find<Variables>()->*t.variable, QStringLiteral("Close"));
        VERIFY_TOOLS_IN_STEP();

        openWithDock(dock, t);
        QVERIFY(isOpen(t));
        QVERIFY(t.find() != first);
        QVERIFY(isLit(dock, t));
        VERIFY_TOOLS_IN_STEP();
        QCOMPARE(world->allUnloaded, 0);
    }

    void iconsFollowToolsOpenedAndClosedByCommands()
    {
        Dock &dock = startRun();
        openWithDock(dock, DebuggerTool);
        Debugger &debugger = *Forms::find<Debugger>();
        // Types the line into the Debugger's input, then delivers Return with sendEvent, so the
        // command runs before enter returns.
        auto enter = [&](const char *line) {
            QTest::keyClicks(debugger.Text1, QString::fromUtf8(line));
            // Enter alone: an "exit" line closes the console before a key release could reach it.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(debugger.Text1, &key);
        };
        enter("load viewer");
        QVERIFY(isOpen(VideoTool));
        QVERIFY(isLit(dock, VideoTool));
        VERIFY_TOOLS_IN_STEP();
        enter("load scanner");   // straight in, without the strip
        QVERIFY(isOpen(ScannerTool));
        QVERIFY(isLit(dock, ScannerTool));
        // A load command opens the Scanner without any strip.
        QVERIFY(!Forms::isLoaded<Processing>());
        VERIFY_TOOLS_IN_STEP();
        enter("close viewer");
        QVERIFY(isUnlit(dock, VideoTool));
        VERIFY_TOOLS_IN_STEP();
        enter("close scanner");
        QVERIFY(isUnlit(dock, ScannerTool));
        VERIFY_TOOLS_IN_STEP();
        // "exit" closes the Debugger itself, and the dock's icon must follow.
        enter("exit");
        QVERIFY(!isOpen(DebuggerTool));
        QVERIFY(isUnlit(dock, DebuggerTool));
        VERIFY_TOOLS_IN_STEP();
        // The icons still open their tools afterwards.
        for (const Tool &t : Tools)
            openWithDock(dock, t);
        QCOMPARE(openTools(), QStringLiteral("Video Debugger Scanner"));
        VERIFY_TOOLS_IN_STEP();
    }

    // --------------------------------------------------------------- exit

    void exitWithNoToolOpenShowsTheNoticeForTheDocksFade()
    {
        Dock &dock = startRun();
        Variables *v = Forms::find<Variables>();
        // Only the dock is watched, since no tool is open to fade.
        FadeWatch watch(world->user32);
        watch.watch(QStringLiteral("Dock"), &dock);
        QStringList log;
        // Each yield logs the fading window, whether the notice is visible, whether the shared
        // variables are still the same object, and the exit icon's state. The one expected line
        // means all four held at every yield.
        world->onYield = [&] {
            Closing *c = Forms::find<Closing>();
            addOnce(log, QStringLiteral("%1 fading; notice %2; variables %3; exit icon %4")
                             .arg(watch.fading())
                             .arg(c && c->window()->isVisible() ? "shown" : "missing")
                             .arg(Forms::find<Variables>() == v ? "kept" : "changed")
                             .arg(shows(dock.Image9, dock.Image9H) ? "lit" : "unlit"));
        };
        click(dock.Image9);
        QCOMPARE(log, QStringList{"Dock fading; notice shown; variables kept; exit icon lit"});
        // 16 yields are the dock's fade alone, the same 255-to-180 fade as an unload.
        QCOMPARE(world->yields, 16);
        QCOMPARE(world->user32.alphas(dock.hWnd()), fadeSteps(255, 180, -5));
        QVERIFY(shows(dock.Image9, dock.Image9H));
        // Once the fade is over, the notice, the variables and the desktop are unloaded as well.
        QVERIFY(!Forms::isLoaded<Closing>());
        QVERIFY(!Forms::isLoaded<Variables>());
        QVERIFY(!Forms::isLoaded<Desktop>());
        verifyRunEnded(dock);
    }

    void exitClosesTheToolsInTurnThenTheDock()
    {
        Dock &dock = startWithAllToolsOpen();
        Variables *v = Forms::find<Variables>();
        FadeWatch watch(world->user32);
        // Handles are read before the exit, so their alphas can still be checked after the forms
        // are gone.
        HWND video = Forms::find<Video>()->hWnd(), scanner = Forms::find<Scanner>()->hWnd();
        HWND debugger = Forms::find<Debugger>()->hWnd();
        watch.watch(QStringLiteral("Video"), Forms::find<Video>());
        watch.watch(QStringLiteral("Scanner"), Forms::find<Scanner>());
        watch.watch(QStringLiteral("Debugger"), Forms::find<Debugger>());
        watch.watch(QStringLiteral("Dock"), &dock);
        QStringList order, faults;
        world->onYield = [&] {
            const QString fading = watch.fading();
            addOnce(order, fading + QStringLiteral(" fading; open: ") + openTools());
            Closing *c = Forms::find<Closing>();
            if (!c || !c->window()->isVisible())
                addOnce(faults, QStringLiteral("notice not shown while %1 fades").arg(fading));
            if (Forms::find<Variables>() != v)
                addOnce(faults, QStringLiteral("shared variables not the same while %1 fades").arg(fading));
            if (!shows(dock.Image9, dock.Image9H))
                addOnce(faults, QStringLiteral("exit icon unlit while %1 fades").arg(fading));
            // Tools are checked for being in step only during the dock's fade, by which time all
            // three are closed.
            if (fading == QStringLiteral("Dock")) {
                const QString out = toolsOutOfStep();
                if (!out.isEmpty())
                    addOnce(faults, out);
            }
        };
        click(dock.Image9);
        // The tools fade as Video, Scanner, Debugger, which is not Tools order. Each entry lists
        // what is still open while that window fades.
        QCOMPARE(order, (QStringList{"Video fading; open: Debugger Scanner", "Scanner fading; open: Debugger",
                                     "Debugger fading; open: ", "Dock fading; open: "}));
        QCOMPARE(faults.join(QStringLiteral(" | ")), QString());
        // Each tool fades all the way to 0, while the dock stops at 180.
        QCOMPARE(world->user32.alphas(video), fadeSteps(255, 0, -5));
        QCOMPARE(world->user32.alphas(scanner), fadeSteps(255, 0, -5));
        QCOMPARE(world->user32.alphas(debugger), fadeSteps(255, 0, -5));
        QCOMPARE(world->user32.alphas(dock.hWnd()), fadeSteps(255, 180, -5));
        // Three tool fades of 52 yields and the dock's 16 make 172 yields, numbered 0 to 171 in
        // the step tests below.
        QCOMPARE(world->yields, 3 * 52 + 16);
        for (const Tool &t : Tools)
            QVERIFY(isUnlit(dock, t));
        QVERIFY(shows(dock.Image9, dock.Image9H));
        QVERIFY(!Forms::isLoaded<Closing>());
        verifyRunEnded(dock);
    }

    // A close request from the window manager (Alt+F4) on the dock or the
    // desktop is a way out: the exit icon's shutdown, notice and fades included.
    void closeRequestOnTheDockOrDesktopShutsDown_data()
    {
        QTest::addColumn<bool>("onDesktop");
        QTest::newRow("dock") << false;
        QTest::newRow("desktop") << true;
    }
    void closeRequestOnTheDockOrDesktopShutsDown()
    {
        QFETCH(bool, onDesktop);
        Dock &dock = startWithAllToolsOpen();
        FadeWatch watch(world->user32);
        watch.watch(QStringLiteral("Video"), Forms::find<Video>());
        watch.watch(QStringLiteral("Scanner"), Forms::find<Scanner>());
        watch.watch(QStringLiteral("Debugger"), Forms::find<Debugger>());
        watch.watch(QStringLiteral("Dock"), &dock);
        // The window that receives the close request, chosen by the row.
        QWidget *target = onDesktop ? Forms::find<Desktop>()->window() : dock.window();
        QStringList order;
        // No expected line carries ", closed window gone", so the target stays visible through
        // every fade, the dock's included.
        world->onYield = [&] {
            Closing *c = Forms::find<Closing>();
            addOnce(order, watch.fading() +
                               (c && c->window()->isVisible() ? " fading, notice shown" : " fading, no notice") +
                               (target->isVisible() ? "" : ", closed window gone"));
        };
        // Refused: the window stays, untouched, until the shutdown takes the
        // windows away in its own order.
        const int loaded = Forms::loadedCount();
        // close() returns with the request refused: nothing is unloaded and no notice is shown
        // yet.
        target->close();
        QVERIFY(target->isVisible());
        QCOMPARE(Forms::loadedCount(), loaded);
        QVERIFY(!Forms::isLoaded<Closing>());
        // The shutdown runs later from the event loop; waitFor allows it up to 5000 ms to end the
        // run.
        QVERIFY(waitFor([&] { return world->allUnloaded > 0; }, 5000));
        QCOMPARE(order, (QStringList{"Video fading, notice shown", "Scanner fading, notice shown",
                                     "Debugger fading, notice shown", "Dock fading, notice shown"}));
        QVERIFY(shows(dock.Image9, dock.Image9H));
        verifyRunEnded(dock);
    }

    // Before the dock exists, closing the desktop still ends the run.
    void closeRequestOnTheDesktopDuringTheStartUpStrip()
    {
        Forms::show<Desktop>();
        // Right after the desktop shows, the start-up strip is running and the dock does not exist
        // yet.
        QVERIFY(Forms::isLoaded<Processing>() && !Forms::isLoaded<Dock>());
        QWidget *desktop = Forms::find<Desktop>()->window();
        desktop->close();
        QVERIFY(desktop->isVisible());   // refused: the shutdown takes it away
        // The strip is still loaded just after the refused close; the run ends later.
        QVERIFY(Forms::isLoaded<Processing>());
        QVERIFY(waitFor([&] { return world->allUnloaded > 0; }, 5000));
        QCOMPARE(Forms::loadedCount(), 0);
        QCOMPARE(world->allUnloaded, 1);
    }

    // ------------------------------------------------ clicks in mid-fade

    void exitWhileTheStripFills_data()
    {
        QTest::addColumn<int>("filled");   // ticks before the exit
        QTest::addColumn<bool>("viewerOpen");
        QTest::addColumn<bool>("ticksDuringFades");   // the strip's timer keeps firing in the fades
        // The rows cover a strip just started, half full and one tick short of its 200, with and
        // without the timer ticking inside the fades. Two rows also have the viewer open, so its
        // fade comes before the dock's.
        QTest::newRow("just started") << 1 << false << false;
        QTest::newRow("half full") << 100 << false << false;
        QTest::newRow("one tick short") << 199 << false << false;
        QTest::newRow("half full, ticking") << 100 << false << true;
        QTest::newRow("viewer open, ticking") << 190 << true << true;
        QTest::newRow("viewer open, one tick short, ticking") << 199 << true << true;
    }
    void exitWhileTheStripFills()
    {
        QFETCH(int, filled);
        QFETCH(bool, viewerOpen);
        QFETCH(bool, ticksDuringFades);
        Dock &dock = startRun();
        if (viewerOpen)
            openWithDock(dock, VideoTool);
        Variables *v = Forms::find<Variables>();
        click(dock.Image5);
        Processing *strip = Forms::find<Processing>();
        for (int tick = 0; tick < filled; ++tick)
            strip->Timer1_Timer();

        Survivors before;
        QStringList faults;
        world->onYield = [&] {
            // Emitting tick runs the strip as its timer would, at every yield while the strip is
            // loaded and its timer is on. With 199 ticks done, the next tick would complete it.
            if (ticksDuringFades && strip->state() == Form::State::Loaded && strip->Timer1->Enabled())
                emit strip->Timer1->tick();
            const QString extra = before.newcomers();
            if (!extra.isEmpty())
                addOnce(faults, QStringLiteral("appeared: ") + extra);
            // The variables may already be unloaded near the end, so only a different object
            // counts as a reload.
            if (Forms::find<Variables>() && Forms::find<Variables>() != v)
                addOnce(faults, QStringLiteral("shared variables reloaded"));
            if (!Forms::isLoaded<Closing>())
                addOnce(faults, QStringLiteral("fade without the notice"));
        };
        click(dock.Image9);
        QCOMPARE(faults.join(QStringLiteral(" | ")), QString());
        // Neither the Scanner nor the strip is left loaded, the strip's timer is off and its
        // window hidden, even in the rows where the strip reached its last tick during the fades.
        QVERIFY(!Forms::isLoaded<Scanner>());
        QVERIFY(!Forms::isLoaded<Processing>());
        QVERIFY(!Forms::isLoaded<Variables>());
        QVERIFY(!strip->Timer1->Enabled());
        QVERIFY(!strip->window()->isVisible());
        verifyRunEnded(dock);
    }

    void exitDuringTheStripsFadeOut_data()
    {
        QTest::addColumn<bool>("startUp");   // the strip of the start-up, or the Scanner's
        QTest::addColumn<int>("step");       // the fade step the click lands in
        // Steps 0, 1, 128 and 255 of the yields after the strip's last tick, for both kinds of
        // strip: 8 rows. The test needs the dock to exist at that yield and at least step + 1
        // yields in all.
        for (int step : {0, 1, 128, 255}) {
            QTest::addRow("start-up strip, step %d", step) << true << step;
            QTest::addRow("scanner strip, step %d", step) << false << step;
        }
    }
    void exitDuringTheStripsFadeOut()
    {
        QFETCH(bool, startUp);
        QFETCH(int, step);
        Processing *strip = nullptr;
        if (startUp) {
            Forms::show<Desktop>();
        } else {
            Dock &dock = startRun();
            click(dock.Image5);
        }
        strip = Forms::find<Processing>();
        // 199 ticks leave the strip one short; the single tick below ends it, and the yields that
        // follow carry the click.
        for (int tick = 0; tick < 199; ++tick)
            strip->Timer1_Timer();
        int yields = 0;
        Dock *dock = nullptr;
        world->onYield = [&] {
            // Clicks the exit once, at the chosen yield. The dock is looked up there, because with
            // the start-up strip it only exists once that strip has ended.
            if (yields++ == step) {
                dock = Forms::find<Dock>();
                QVERIFY(dock);
                click(dock->Image9);
            }
        };
        strip->Timer1_Timer();
        QVERIFY(dock);
        // The Scanner must not be left loaded, whichever strip was running.
        QVERIFY(!Forms::isLoaded<Scanner>());
        verifyRunEnded(*dock);
    }

    void secondExitClickDuringTheExit_data()
    {
        QTest::addColumn<int>("step");
        // Video fades in steps 0..51, the Scanner 52..103, the Debugger 104..155, the dock 156..171.
        for (int step : {0, 30, 51, 52, 103, 104, 155, 156, 160, 171})
            QTest::addRow("step %d", step) << step;
    }
    void secondExitClickDuringTheExit()
    {
        QFETCH(int, step);
        Dock &dock = startWithAllToolsOpen();
        Survivors before;
        int yields = 0;
        QStringList faults;
        world->onYield = [&] {
            // The second click lands at the chosen yield, and the checks run at every yield,
            // before and after it.
            if (yields++ == step)
                click(dock.Image9);
            const QString extra = before.newcomers();
            if (!extra.isEmpty())
                addOnce(faults, QStringLiteral("appeared: ") + extra);
            // The notice stays up for as long as any fade runs.
            if (!Forms::isLoaded<Closing>() || !Forms::isLoaded<Variables>())
                addOnce(faults, QStringLiteral("notice or variables gone during a fade"));
        };
        click(dock.Image9);
        // More yields than the chosen step prove the click really happened.
        QVERIFY(yields > step);
        QCOMPARE(faults.join(QStringLiteral(" | ")), QString());
        QVERIFY(shows(dock.Image9, dock.Image9H));
        verifyRunEnded(dock);
    }

    void toolIconsClickedDuringTheExitOpenNothing_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("step");
        // Three tools times nine steps: 27 rows, at the bounds of each tool fade and inside the
        // dock's.
        for (int tool = 0; tool < 3; ++tool)
            for (int step : {0, 51, 52, 103, 104, 155, 156, 163, 171})
                QTest::addRow("%s, step %d", Tools[tool].name, step) << tool << step;
    }
    void toolIconsClickedDuringTheExitOpenNothing()
    {
        QFETCH(int, tool);
        QFETCH(int, step);
        Dock &dock = startWithAllToolsOpen();
        Survivors before;
        int yields = 0;
        QStringList faults;
        world->onYield = [&] {
            if (yields++ == step)
                click(dock.*Tools[tool].icon);
            const QString extra = before.newcomers();
            if (!extra.isEmpty())
                addOnce(faults, QStringLiteral("appeared: ") + extra);
        };
        click(dock.Image9);
        QVERIFY(yields > step);
        QCOMPARE(faults.join(QStringLiteral(" | ")), QString());
        verifyRunEnded(dock);
    }

    void toolIconsClickedThroughoutTheDocksFadeOpenNothing()
    {
        Dock &dock = startRun();
        Survivors before;
        QStringList faults;
        int clicks = 0;
        world->onYield = [&] {
            // The dock is looked up at each yield; the icons are clicked only while it is
            // unloading, that is, during its own fade.
            Dock *d = Forms::find<Dock>();
            if (d && d->isUnloading()) {
                for (Image *icon : {dock.Image1, dock.Image4, dock.Image5})
                    click(icon);
                ++clicks;
            }
            const QString extra = before.newcomers();
            if (!extra.isEmpty())
                addOnce(faults, QStringLiteral("appeared: ") + extra);
        };
        click(dock.Image9);
        // One round of three clicks for each yield of the dock's 16-yield fade.
        QCOMPARE(clicks, 16);
        QCOMPARE(faults.join(QStringLiteral(" | ")), QString());
        // No Scanner click may leave a strip behind.
        QVERIFY(!Forms::isLoaded<Processing>());
        verifyRunEnded(dock);
    }

    void toolIconClickedWhileItsToolFadesOut_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("clicks");   // clicks landing in that step
        // Three tools, steps 0, 25 and 51 of the tool's 52-yield fade, one or two clicks each: 18
        // rows.
        for (int tool = 0; tool < 3; ++tool)
            for (int step : {0, 25, 51})
                for (int clicks : {1, 2}) {
                    QTest::addRow("%s, step %d, %d click(s)", Tools[tool].name, step, clicks) << tool << step << clicks;
                }
    }
    void toolIconClickedWhileItsToolFadesOut()
    {
        QFETCH(int, tool);
        QFETCH(int, step);
        QFETCH(int, clicks);
        const Tool &t = Tools[tool];
        Dock &dock = startRun();
        openWithDock(dock, t);
        int yields = 0;
        world->onYield = [&] {
            // Clicks the tool's own icon once or twice within that single yield of its fade.
            if (yields++ == step)
                for (int i = 0; i < clicks; ++i)
                    click(dock.*t.icon);
        };
        click(dock.*t.icon);   // closes it; the click lands in its fade
        // Cleared so the fades still to come, such as the strip's, run without more clicks.
        world->onYield = nullptr;
        QVERIFY(yields > step);
        // Events run before and after the strip, so an opening requested during the fade is
        // carried out.
        QCoreApplication::processEvents();
        runStrip();   // the Scanner's click started a strip meanwhile
        QCoreApplication::processEvents();
        VERIFY_TOOLS_IN_STEP();
        // The click in the fade found the tool already "Close": it asked for the tool again.
        QVERIFY(isOpen(t));
        QVERIFY(isLit(dock, t));
        QCOMPARE(world->allUnloaded, 0);

        // And the icon still works both ways.
        click(dock.*t.icon);
        // The icon closes the reopened tool again.
        QVERIFY(!isOpen(t));
        VERIFY_TOOLS_IN_STEP();
    }

    void toolIconClickedWhileItsCloseBoxFadesIt_data() { addToolRows(); }
    void toolIconClickedWhileItsCloseBoxFadesIt()
    {
        QFETCH(int, tool);
        const Tool &t = Tools[tool];
        Dock &dock = startRun();
        openWithDock(dock, t);
        bool clicked = false;
        world->onYield = [&] {
            // std::exchange makes the click happen at the first yield only.
            if (!std::exchange(clicked, true))
                click(dock.*t.icon);
        };
        // The close box starts the tool's fade, and the click lands inside it.
        t.find()->window()->close();
        // Waits until the click has happened and the tool, if still loaded, is no longer
        // unloading.
        QTRY_VERIFY(clicked && !(t.find() && t.find()->isUnloading()));
        world->onYield = nullptr;
        // If the click started a Scanner strip, it runs to its end; with no strip, runStrip
        // returns at once.
        runStrip();
        QCoreApplication::processEvents();
        // A click during the close box's fade reopens the tool.
        QVERIFY(isOpen(t));
        VERIFY_TOOLS_IN_STEP();
    }

    void otherIconsClickedWhileAToolFadesOut()
    {
        Dock &dock = startWithAllToolsOpen();
        bool clicked = false;
        world->onYield = [&] {
            if (!std::exchange(clicked, true)) {
                click(dock.Image4);   // closes the Debugger inside the viewer's fade
                click(dock.Image5);   // closes the Scanner as well
            }
        };
        // Closes the viewer. The first yield of its fade sends the other two clicks, so the three
        // fades run nested.
        click(dock.Image1);
        QVERIFY(clicked);
        QCoreApplication::processEvents();
        // All three tools are closed, and their closing does not end the run.
        QCOMPARE(openTools(), QString());
        VERIFY_TOOLS_IN_STEP();
        QCOMPARE(world->allUnloaded, 0);
    }

    void scannerIconClickedDuringTheStartUpStripsFade()
    {
        Forms::show<Desktop>();
        // Kept to tell the start-up strip apart from any later one.
        Processing *first = Forms::find<Processing>();
        bool clicked = false;
        world->onYield = [&] {
            // The click is sent at the first yield, inside runStrip below, at which the dock
            // exists.
            Dock *dock = Forms::find<Dock>();
            if (dock && !std::exchange(clicked, true))
                click(dock->Image5);
        };
        runStrip();
        world->onYield = nullptr;
        QVERIFY(clicked);
        Dock &dock = *Forms::find<Dock>();
        // A new strip follows the first one, this time on its way to the Scanner.
        Processing *second = Forms::find<Processing>();
        // A second Processing form, a new object that starts empty, while the Scanner icon is
        // already lit.
        QVERIFY(second && second != first);
        QCOMPARE(second->ProgressBar1->Value(), 0.0f);
        QVERIFY(isLit(dock, ScannerTool));
        VERIFY_TOOLS_IN_STEP();
        // The new strip runs from 0, all 200 ticks.
        QCOMPARE(runStrip(), 200);
        QVERIFY(isOpen(ScannerTool));
        VERIFY_TOOLS_IN_STEP();
    }

    void scannerIconClickedDuringItsStripsFadeClosesIt()
    {
        Dock &dock = startRun();
        click(dock.Image5);
        bool clicked = false;
        world->onYield = [&] {
            if (!std::exchange(clicked, true)) {
                // At the first yield of the strip's fade the Scanner is already open, so this
                // click closes it.
                QVERIFY(isOpen(ScannerTool));
                click(dock.Image5);
            }
        };
        runStrip();
        world->onYield = nullptr;
        QVERIFY(clicked);
        QCoreApplication::processEvents();
        // Closing the Scanner in the fade leaves neither the strip nor the Scanner behind.
        QVERIFY(!Forms::isLoaded<Processing>());
        QVERIFY(!isOpen(ScannerTool));
        QVERIFY(isUnlit(dock, ScannerTool));
        VERIFY_TOOLS_IN_STEP();
    }
};

// QTEST_MAIN creates the application and runs every private slot of TestDock. The moc include
// supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TestDock)
#include "tst_dock.moc"
