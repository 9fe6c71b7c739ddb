// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// Whole runs through the real windows and the event loop, as a user drives
// them: from the boot clip to the dock, the Scanner's show, and every way of
// opening and closing each tool.  Every run ends with the exit icon and the
// last window going by itself.  Timers run a thousand times faster and
// pauses are recorded, not slept.

#include "console/debugger.h"
#include "console/scanner.h"
#include "dock/dock.h"
#include "platform/timer.h"
#include "shell/closing.h"
#include "shell/desktop.h"
#include "shell/loading.h"
#include "shell/processing.h"
#include "common/variables.h"
#include "support.h"
#include "tooltable.h"
#include "viewer/video.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <map>

using namespace platform;

namespace {

// Values index both the Tools table and the state array in everyRouteInAndOut, and their order
// (Video, Debugger, Scanner) must match the order in which expected() and VERIFY_STATE list the
// tools.
enum ToolId { ViewerTool, DebuggerTool, ScannerTool };
// The ways a tool can be opened; everyRouteInAndOut_data allows the dock icon for all three tools,
// the load command for the viewer and the Scanner, "start" only for the viewer, and the error
// report only for the Debugger.
enum class Open { DockIcon, LoadCommand, Start, Erreur };
// The ways a tool can be closed; the close command is never paired with the Debugger, which closes
// itself with "exit".
enum class Close { CloseBox, DockIcon, CloseCommand, ExitCommand, ExitIcon };

const QString Banner1 = QStringLiteral("Syrel Software Emulation. Version 1.0");
const QString DebuggerBanner = QStringLiteral("Debugger System Command Line Interface. Type 'help' for help page ...");
const QString ScannerBanner = QStringLiteral("Scanner System Interface. Type 'help' for help page ...");
// The line the Debugger shows when the viewer cannot create its player, checked on the
// error-report route.
const QString NoEngine = QStringLiteral("ERROR : 9001 - The media player component could not be created");

// Pointers to members let one function check any dock icon, e.g. &Dock::Image9, &Dock::Image9H,
// &Dock::Image99; the lit picture is tested first, and "?" comes back when shows() matches neither
// holder.
QString iconState(const Dock &d, Image *Dock::*icon, Image *Dock::*lit, Image *Dock::*normal)
{
    if (shows(d.*icon, d.*lit))
        return QStringLiteral("lit");
    if (shows(d.*icon, d.*normal))
        return QStringLiteral("unlit");
    return QStringLiteral("?");
}

// The tools as one line: each tool's window, variable and icon.
QString toolsState()
{
    // Either form may be absent, before the boot or after the run ends; its columns then read "-".
    Dock *dock = Forms::find<Dock>();
    Variables *v = Forms::find<Variables>();
    QStringList out;
    // Each tool adds "name window variable icon", for example "Video open Open lit"; the results
    // are joined in Tools order.
    for (const Tool &t : Tools) {
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(QLatin1String(t.name), isOpen(t.find()) ? "open" : "closed", v ? v->*t.variable : "-",
                        dock ? iconState(*dock, t.icon, t.lit, t.normal) : "-");
    }
    return out.join(QStringLiteral(", "));
}

// Builds what toolsState() must return: an open tool has the variable "Open" and a lit icon, a
// closed one "Close" and an unlit icon, e.g. expected(true,false,false) gives "Video open Open
// lit, Debugger closed Close unlit, Scanner closed Close unlit".
QString expected(bool viewer, bool debugger, bool scanner)
{
    auto one = [](const char *name, bool open) {
        return QStringLiteral("%1 %2").arg(QLatin1String(name), open ? "open Open lit" : "closed Close unlit");
    };
    return QStringList{one("Video", viewer), one("Debugger", debugger), one("Scanner", scanner)}.join(
        QStringLiteral(", "));
}

// Windows on screen that are not loaded, or loaded and hidden (the shared
// variables have no window to show).
QString screenOutOfStep()
{
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *fw = qobject_cast<FormWindow *>(w);
        // A visible top-level widget that is not a form window counts as stray, except menus and
        // tooltips, which Qt makes top-level.
        if (!fw) {
            if (w->isVisible() && !w->inherits("QMenu") && !w->inherits("QToolTip"))
                out << QStringLiteral("stray window %1").arg(w->metaObject()->className());
            continue;
        }
        const bool loaded = fw->form() && fw->form()->isLoaded();
        // A window on screen whose form is not loaded means an unload left its window behind.
        if (fw->isVisible() && !loaded)
            out << QStringLiteral("%1 shown but not loaded").arg(fw->form() ? fw->form()->name() : "?");
        // Only forms in the Loaded state must be visible; forms in any other state, and Variables,
        // are not flagged.
        if (loaded && !fw->isVisible() && fw->form()->name() != QStringLiteral("Variables") &&
            fw->form()->state() == Form::State::Loaded)
            out << QStringLiteral("%1 loaded but hidden").arg(fw->form()->name());
    }
    // An empty result means the screen matches the loaded forms; VERIFY_STATE and
    // exitAndVerifyTheRunEnds require this.
    return out.join(QStringLiteral("; "));
}

// A line typed into a console and entered.
void enter(ConsoleWindow &c, const QString &line)
{
    // Text goes in key by key, then Return is sent synchronously, so the command has run and
    // written its lines before enter() returns.
    QTest::keyClicks(c.Text1, line);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(c.Text1, &press);
}

// The last n lines, or the whole list when it has fewer; e.g. 4 lines with n = 6 gives mid(0), all
// four.
QStringList tail(const QStringList &lines, int n) { return lines.mid(std::max(0, int(lines.size()) - n)); }

const char *toolName(int t) { return Tools[t].name; }

}   // namespace

// Needed so QTest::addColumn and QFETCH can carry the Open and Close enums.
Q_DECLARE_METATYPE(Open)
Q_DECLARE_METATYPE(Close)

#define VERIFY_STATE(viewer, debugger, scanner)                                                                        \
    do {                                                                                                               \
        QCOMPARE(toolsState(), expected(viewer, debugger, scanner));                                                   \
        const QString screen = screenOutOfStep();                                                                      \
        QVERIFY2(screen.isEmpty(), qPrintable(screen));                                                                \
    } while (false)

class TestEndToEnd : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;

    // The screen in twips: 1024 × 768 pixels at 15 twips per pixel gives 15360 × 11520.
    static constexpr int ScreenW = 1024 * 15, ScreenH = 768 * 15;

    // Three rounds, so that events posted by the handlers of events delivered in an earlier round
    // are also delivered.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }

    // The boot as the program starts it: the clip plays, ends, the desktop
    // and the strip come, then the dock.
    Dock *boot()
    {
        // Each step returns nullptr on failure, so callers can QVERIFY the result instead of
        // crashing on a missing form.
        Forms::show<Loading>();
        Loading *l = Forms::find<Loading>();
        if (!l)
            return nullptr;
        auto *engine = qobject_cast<FakeEngine *>(l->WindowsMediaPlayer1->engine());
        if (!engine)
            return nullptr;
        // Ending the fake clip is what moves the boot on to the desktop and the strip.
        engine->finish();
        // The dock exists and the Processing strip is gone only once the boot has finished.
        if (!waitFor([] { return Forms::find<Dock>() && !Forms::isLoaded<Processing>(); }))
            return nullptr;
        settle();
        return Forms::find<Dock>();
    }

    // Opens the Scanner with its dock icon: the strip runs, then the console.
    void scannerByDock(Dock &dock)
    {
        // Image5 is the Scanner's icon; the console appears only after the strip runs and unloads,
        // hence the wait.
        click(dock.Image5);
        QVERIFY(waitFor([] { return isOpen(Forms::find<Scanner>()) && !Forms::isLoaded<Processing>(); }));
        settle();
    }

    // The run's end: the exit icon closes every tool and the last window goes.
    void exitAndVerifyTheRunEnds(Dock &dock)
    {
        // A QPointer becomes null if the dock's window is deleted, so the check below never reads
        // a dangling window.
        QPointer<FormWindow> dockWindow = dock.window();
        // Image9 is the exit icon.
        click(dock.Image9);
        QVERIFY(waitFor([this] { return world->allUnloaded > 0; }));
        settle();
        // After settling, the end-of-run count must be exactly 1, so the end is signalled once and
        // not again by later events.
        QCOMPARE(world->allUnloaded, 1);
        QCOMPARE(Forms::loadedCount(), 0);
        QVERIFY(!dockWindow || !dockWindow->isVisible());
        const QString screen = screenOutOfStep();
        QVERIFY2(screen.isEmpty(), qPrintable(screen));
    }

private slots:
    void init()
    {
        world = std::make_unique<TestWorld>();
        Timer::setSpeedUp(1000);
    }
    void cleanup() { world.reset(); }

    // Boot step by step, checking the forms and variables at each stage instead of going through
    // boot().
    void bootClipToDock()
    {
        Forms::show<Loading>();
        Loading *l = Forms::find<Loading>();
        QVERIFY(l && l->window()->isVisible());
        QCOMPARE(l->WindowsMediaPlayer1->URL(), QStringLiteral("Boot.avi"));
        QCOMPARE(l->window()->size(), QSize(1024, 768));
        // The clip plays: ticks come and go, nothing else opens.
        QTest::qWait(30);
        // While the clip plays, only the Loading form is loaded.
        QCOMPARE(Forms::loadedCount(), 1);
        qobject_cast<FakeEngine *>(l->WindowsMediaPlayer1->engine())->finish();

        QVERIFY(waitFor([] { return Forms::isLoaded<Desktop>(); }));
        QVERIFY(!Forms::isLoaded<Loading>());
        Variables &v = *Forms::find<Variables>();
        QCOMPARE(v.Dock, QStringLiteral("Slow"));
        QCOMPARE(v.Processing, QStringLiteral("Loading"));
        Desktop &desk = *Forms::find<Desktop>();
        // The desktop covers the whole screen in twips: 0, 0, 15360, 11520.
        QCOMPARE(QRect(desk.Left(), desk.Top(), desk.Width(), desk.Height()), QRect(0, 0, ScreenW, ScreenH));

        QVERIFY(waitFor([] { return Forms::find<Dock>() && !Forms::isLoaded<Processing>(); }));
        settle();
        Dock &dock = *Forms::find<Dock>();
        // Centred near the bottom: 15360 / 2 − 3750 = 4110 twips left, and 11520 − 1400 = 10120
        // twips top.
        QCOMPARE(dock.Left(), ScreenW / 2 - 3750);
        QCOMPARE(dock.Top(), ScreenH - 1400);
        QVERIFY(dock.window()->isVisible());
        // The dock is translucent from the start; exitWithEveryToolOpen expects its last opacity
        // to be this same 180.
        QCOMPARE(layeredAlpha(dock.hWnd()), 180);
        QCOMPARE(iconState(dock, &Dock::Image9, &Dock::Image9H, &Dock::Image99), QStringLiteral("unlit"));
        VERIFY_STATE(false, false, false);
        // Desktop, dock and the shared variables are what the boot leaves.
        QStringList names;
        // The names are sorted so that the comparison does not depend on the order of
        // Forms::loaded().
        for (Form *f : Forms::loaded())
            names << f->name();
        names.sort();
        QCOMPARE(names, (QStringList{"Desktop", "Dock", "Variables"}));
        exitAndVerifyTheRunEnds(dock);
    }

    // The Scanner icon, "start", then a virtualisation, as a user goes through it.
    void scannerShowFromIconToVirtualisation()
    {
        Dock *dock = boot();
        QVERIFY(dock);
        // A direct click instead of scannerByDock, so the state while the strip still runs can be
        // checked.
        click(dock->Image5);
        QCOMPARE(Forms::find<Variables>()->Processing, QStringLiteral("Scanner"));
        QCOMPARE(iconState(*dock, &Dock::Image5, &Dock::Image5H, &Dock::Image55), QStringLiteral("lit"));
        QCOMPARE(Forms::find<Variables>()->Scanner, QStringLiteral("Close"));   // until the strip ends
        QVERIFY(Forms::isLoaded<Processing>());
        QVERIFY(waitFor([] { return isOpen(Forms::find<Scanner>()) && !Forms::isLoaded<Processing>(); }));
        settle();
        Scanner &s = *Forms::find<Scanner>();
        QCOMPARE(s.Started, QStringLiteral("False"));
        QCOMPARE(linesOf(s), (QStringList{Banner1, ScannerBanner, ""}));
        QVERIFY(isTopmost(s.hWnd()));
        VERIFY_STATE(false, false, true);

        enter(s, QStringLiteral("start"));
        settle();
        QCOMPARE(s.Started, QStringLiteral("True"));
        QCOMPARE(s.Text1->Text(), QString());
        QCOMPARE(linesOf(s).mid(3), (QStringList{"Commande > start", "Systeme Pret !", "", ""}));
        Video &v = *Forms::find<Video>();
        // The video window is placed from the Scanner: its left equals the Scanner's Height() and
        // its top the Scanner's Top().
        QCOMPARE(s.Left(), 50);
        QCOMPARE(v.Left(), s.Height());
        QCOMPARE(v.Top(), s.Top());
        // After "start", Label7 and Label8 are hidden and Labels 1 to 6 shown; a viewer opened any
        // other way shows Label7 and hides Label6.
        for (Label *hidden : {v.Label7, v.Label8})
            QVERIFY(!hidden->isVisibleTo(v.window()));
        for (Label *shown : {v.Label1, v.Label2, v.Label3, v.Label4, v.Label5, v.Label6})
            QVERIFY(shown->isVisibleTo(v.window()));
        QCOMPARE(v.WindowsMediaPlayer1(1)->URL(), QStringLiteral("Syrel.avi"));
        VERIFY_STATE(true, false, true);

        // Each pause sees the line just written, in order.
        QStringList seen;
        // The hook runs at each recorded pause with its length and notes the last console line at
        // that moment, which proves each line is written before its pause.
        world->onSleep = [&](int ms) { seen << QStringLiteral("%1 %2").arg(ms).arg(linesOf(s).last()); };
        enter(s, QStringLiteral("virtual talvia"));
        // Cleared before the exit, so that pauses during the shutdown are not added to seen.
        world->onSleep = nullptr;
        // The pauses are recorded rather than slept: 1500, 1000 and 2000 ms, in that order.
        QCOMPARE(world->sleeps, (QVector<int>{1500, 1000, 2000}));
        QCOMPARE(seen, (QStringList{"1500 Transfert talvia", "1000 Scanner talvia", "2000 Virtualisation ... "}));
        QCOMPARE(tail(linesOf(s), 6), (QStringList{"Commande > virtual talvia", "", "Transfert talvia",
                                                   "Scanner talvia", "Virtualisation ... ", ""}));
        VERIFY_STATE(true, false, true);
        exitAndVerifyTheRunEnds(*dock);
    }

    // Every way to open each tool, and every way to close it.
    void everyRouteInAndOut_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<Open>("open");
        QTest::addColumn<Close>("close");
        const std::pair<Open, const char *> opens[] = {{Open::DockIcon, "dock icon"},
                                                       {Open::LoadCommand, "load command"},
                                                       {Open::Start, "start"},
                                                       {Open::Erreur, "error report"}};
        const std::pair<Close, const char *> closes[] = {{Close::CloseBox, "close box"},
                                                         {Close::DockIcon, "dock icon"},
                                                         {Close::CloseCommand, "close command"},
                                                         {Close::ExitCommand, "exit command"},
                                                         {Close::ExitIcon, "exit icon"}};
        // Rows: the viewer 3 opens × 5 closes = 15, the Debugger 2 × 4 = 8, the Scanner 2 × 5 =
        // 10, giving 33 in all.
        for (int tool : {ViewerTool, DebuggerTool, ScannerTool}) {
            for (auto [open, openName] : opens) {
                // Only the open routes the program offers for each tool.
                const bool can = open == Open::DockIcon || (open == Open::LoadCommand && tool != DebuggerTool) ||
                                 (open == Open::Start && tool == ViewerTool) ||
                                 (open == Open::Erreur && tool == DebuggerTool);
                if (!can)
                    continue;
                for (auto [close, closeName] : closes) {
                    if (close == Close::CloseCommand && tool == DebuggerTool)
                        continue;   // the Debugger closes itself with "exit"
                    // Row names such as "Video by dock icon, closed by close box".
                    QTest::addRow("%s by %s, closed by %s", toolName(tool), openName, closeName)
                        << tool << open << close;
                }
            }
        }
    }
    void everyRouteInAndOut()
    {
        QFETCH(int, tool);
        QFETCH(Open, open);
        QFETCH(Close, close);
        Dock *dockPtr = boot();
        QVERIFY(dockPtr);
        Dock &dock = *dockPtr;
        // Which tools should be open, indexed by ToolId; each step updates it before VERIFY_STATE.
        bool state[3] = {false, false, false};

        // The consoles a route types into are opened first, from the dock.
        const bool needsDebugger = tool != DebuggerTool && (open == Open::LoadCommand || close == Close::CloseCommand);
        // "start" and the Scanner's "exit" are typed into the Scanner, so the viewer's routes
        // through it open the Scanner first.
        const bool needsScanner = tool == ViewerTool && (open == Open::Start || close == Close::ExitCommand);
        if (needsDebugger) {
            click(dock.Image4);
            settle();
            state[DebuggerTool] = true;
            Debugger &d = *Forms::find<Debugger>();
            QCOMPARE(linesOf(d), (QStringList{Banner1, DebuggerBanner, ""}));
            // Within 15 twips, one pixel, of the centre, allowing for rounding between pixels and
            // twips.
            QVERIFY2(std::abs(d.Left() - (ScreenW - d.Width()) / 2) <= 15, "the Debugger first shows centred");
            VERIFY_STATE(state[0], state[1], state[2]);
        }
        if (needsScanner) {
            scannerByDock(dock);
            state[ScannerTool] = true;
            VERIFY_STATE(state[0], state[1], state[2]);
        }

        // In.
        switch (open) {
        case Open::DockIcon:
            if (tool == ScannerTool)
                scannerByDock(dock);
            else
                click(tool == ViewerTool ? dock.Image1 : dock.Image4);
            break;
        // The command and its answer are checked as the console's last six lines.
        case Open::LoadCommand: {
            Debugger &d = *Forms::find<Debugger>();
            const QString arg = tool == ViewerTool ? "viewer" : "scanner";
            enter(d, QStringLiteral("load ") + arg);
            const QString opening =
                tool == ViewerTool ? "Ouverture du Syrel World Viewer ..." : "Ouverture du Scanner ...";
            QCOMPARE(tail(linesOf(d), 6), (QStringList{"Commande > load " + arg, "",
                                                       "Loading Process Command Setting : " + arg, "", opening, ""}));
            // A Scanner loaded by command skips the strip, so Processing keeps "Loading" from the
            // boot.
            if (tool == ScannerTool)
                QCOMPARE(Forms::find<Variables>()->Processing, QStringLiteral("Loading"));   // no strip
            break;
        }
        case Open::Start: {
            Scanner &s = *Forms::find<Scanner>();
            enter(s, QStringLiteral("start"));
            Video &v = *Forms::find<Video>();
            QCOMPARE(s.Left(), 50);
            QCOMPARE(v.Left(), s.Height());
            QCOMPARE(v.Top(), s.Top());
            QVERIFY(v.Label6->isVisibleTo(v.window()) && !v.Label7->isVisibleTo(v.window()));
            QCOMPARE(tail(linesOf(s), 3), (QStringList{"Systeme Pret !", "", ""}));
            break;
        }
        // The engine failure is switched on only for this click, so that the reopen at the end of
        // the row gets a working player.
        case Open::Erreur: {
            // The viewer cannot make its player: it reports into the Debugger.
            world->failEngines = true;
            click(dock.Image1);
            world->failEngines = false;
            state[ViewerTool] = true;
            Video &v = *Forms::find<Video>();
            Debugger &d = *Forms::find<Debugger>();
            QCOMPARE(linesOf(d), (QStringList{Banner1, DebuggerBanner, "", NoEngine}));
            QCOMPARE(v.Left(), 0);
            // The Debugger opens to the right of the video window, at the same top.
            QCOMPARE(d.Left(), v.Left() + v.Width());
            QCOMPARE(d.Top(), v.Top());
            QVERIFY(!v.hasPlayer(1));
            break;
        }
        }
        settle();
        // tool is the opened tool's index, so this also covers the Debugger opened by the error
        // route.
        state[tool] = true;
        VERIFY_STATE(state[0], state[1], state[2]);
        // Switching clips is checked only for a viewer opened by a route other than "start", whose
        // labels differ.
        if (tool == ViewerTool && open != Open::Start) {
            Video &v = *Forms::find<Video>();
            QCOMPARE(v.WindowsMediaPlayer1(1)->URL(), QStringLiteral("Syrel.avi"));
            QVERIFY(v.Label7->isVisibleTo(v.window()) && !v.Label6->isVisibleTo(v.window()));
            // Its buttons switch clips.
            click(v.Command5);
            QCOMPARE(v.WindowsMediaPlayer1(1)->URL(), QStringLiteral("Map-2-2-1-Action.avi"));
        }

        // Out.
        Form *form = Tools[tool].find();
        QVERIFY(form);
        switch (close) {
        case Close::CloseBox: form->window()->close(); break;
        case Close::DockIcon:
            // The same icon closes a tool that it opened; closing the Scanner sets Processing to
            // "Scanner".
            click(tool == ViewerTool ? dock.Image1 : tool == DebuggerTool ? dock.Image4 : dock.Image5);
            if (tool == ScannerTool)
                QCOMPARE(Forms::find<Variables>()->Processing, QStringLiteral("Scanner"));
            break;
        case Close::CloseCommand: {
            Debugger &d = *Forms::find<Debugger>();
            const QString arg = tool == ViewerTool ? "viewer" : "scanner";
            enter(d, QStringLiteral("close ") + arg);
            const QString attempt =
                tool == ViewerTool ? "Tentative de fermeture de Syrel Viewer" : "Tentative de fermeture du Scanner";
            QCOMPARE(tail(linesOf(d), 5), (QStringList{"Commande > close " + arg,
                                                       "Loading Process Command Setting : " + arg, "", attempt, ""}));
            break;
        }
        case Close::ExitCommand:
            if (tool == DebuggerTool) {
                Debugger &d = *Forms::find<Debugger>();
                QStringList during;
                // Keeps the console's lines at the first yield, during the unload, when only the
                // unloading notice shows.
                world->onYield = [&] {
                    if (during.isEmpty())
                        during = linesOf(d);
                };
                enter(d, QStringLiteral("exit"));
                world->onYield = nullptr;
                QCOMPARE(during, QStringList{"Unloading Process ..."});
            } else {
                // The Scanner's exit closes the viewer and itself.
                enter(*Forms::find<Scanner>(), QStringLiteral("exit"));
                // The Scanner also leaves when the viewer is the tool, so its expected state is
                // cleared here; state[tool] is cleared after the switch.
                state[ScannerTool] = false;
            }
            break;
        // The exit icon ends the run, so there is nothing left to reopen.
        case Close::ExitIcon: exitAndVerifyTheRunEnds(dock); return;
        }
        settle();
        state[tool] = false;
        VERIFY_STATE(state[0], state[1], state[2]);
        // FormVideo reads "Close" exactly when the viewer is expected closed, whichever tool went.
        QCOMPARE(Forms::find<Variables>()->FormVideo == QStringLiteral("Close"), !state[ViewerTool]);

        // Closed, it opens again from the dock, fresh.
        if (tool == ScannerTool) {
            scannerByDock(dock);
            QCOMPARE(Forms::find<Scanner>()->Started, QStringLiteral("False"));
            QCOMPARE(linesOf(*Forms::find<Scanner>()), (QStringList{Banner1, ScannerBanner, ""}));
        } else {
            click(tool == ViewerTool ? dock.Image1 : dock.Image4);
            if (tool == DebuggerTool)
                QCOMPARE(linesOf(*Forms::find<Debugger>()), (QStringList{Banner1, DebuggerBanner, ""}));
        }
        settle();
        state[tool] = true;
        VERIFY_STATE(state[0], state[1], state[2]);
        exitAndVerifyTheRunEnds(dock);
    }

    // All three open, then the exit: tools fade in their order, then the dock.
    void exitWithEveryToolOpen()
    {
        Dock *dock = boot();
        QVERIFY(dock);
        click(dock->Image1);
        click(dock->Image4);
        scannerByDock(*dock);
        VERIFY_STATE(true, true, true);
        // Listed in the order the windows are expected to fade, with the dock last.
        const std::pair<HWND, QString> windows[] = {{Forms::find<Video>()->hWnd(), "Video"},
                                                    {Forms::find<Scanner>()->hWnd(), "Scanner"},
                                                    {Forms::find<Debugger>()->hWnd(), "Debugger"},
                                                    {dock->hWnd(), "Dock"}};
        // Only opacity changes made by the exit are counted.
        world->user32.clear();
        // At each fade step: which window's opacity moved since the last one.
        QStringList order, notice;
        // The number of opacity values each window had at the previous yield; missing entries
        // start at 0.
        std::map<HWND, int> seen;
        // A window's name is added when its opacity record grew since the last yield, unless it
        // was the last name added, so order lists the windows in the order they faded.
        world->onYield = [&] {
            for (const auto &[hwnd, name] : windows) {
                const int n = int(world->user32.alphas(hwnd).size());
                if (n != seen[hwnd] && (order.isEmpty() || order.last() != name))
                    order << name;
                seen[hwnd] = n;
            }
            Closing *c = Forms::find<Closing>();
            // The Closing notice is read once, the first time it is visible.
            if (notice.isEmpty() && c && c->window()->isVisible())
                notice << c->Caption() << c->Label1->text();
        };
        exitAndVerifyTheRunEnds(*dock);
        world->onYield = nullptr;
        QCOMPARE(notice, (QStringList{"Closing ...", "Processus d'arret en cours ... Veuillez patienter ..."}));
        QCOMPARE(order, (QStringList{"Video", "Scanner", "Debugger", "Dock"}));
        // Each tool ends fully transparent; the dock's last recorded opacity is 180.
        for (const auto &[hwnd, name] : windows)
            QCOMPARE(world->user32.alphas(hwnd).last(), name == "Dock" ? 180 : 0);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
