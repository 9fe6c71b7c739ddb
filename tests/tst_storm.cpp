// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// A seeded storm of user actions: dock clicks, close boxes, viewer buttons,
// console lines and timer ticks, fired at the top level and also inside
// fades and pauses.  After each top-level action has settled, the window
// model and the dock must agree with each other.
//
// Replay a failing run with SYREL_STORM_SEED=<seed> (and, for a longer run,
// SYREL_STORM_ACTIONS=<actions per seed>).

#include "console/debugger.h"
#include "console/scanner.h"
#include "dock/dock.h"
#include "platform/dispatch.h"
#include "platform/timer.h"
#include "shell/closing.h"
#include "shell/desktop.h"
#include "shell/processing.h"
#include "common/variables.h"
#include "support.h"
#include "tooltable.h"
#include "viewer/video.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <deque>
#include <random>

using namespace platform;

namespace {

const Tool &ScannerTool = Tools[2];

// Renders a line for the log in double quotes, cutting anything over 40 characters to its first 40
// plus its length: a 200-character line shows as its first 40 characters followed by ...(200).
QString describe(const QString &s)
{
    QString shown = s.size() > 40 ? s.left(40) + QStringLiteral("...(%1)").arg(s.size()) : s;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// Reads an integer from the environment and returns fallback when the variable is unset or does
// not parse as an integer; a set value of 0 comes back as 0, not as the fallback.
int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Actions per seed when SYREL_STORM_ACTIONS is unset; randomActions_data gives every row the same
// count.
constexpr int DefaultActionsPerSeed = 500;
// The seeds run when SYREL_STORM_SEED is unset, one data row each.
const unsigned DefaultSeeds[] = {1, 2, 3, 4, 5, 6};

// ------------------------------------------------------------------ storm

class Storm {
public:
    // The generator is the storm's only source of choices, so equal seeds give equal sequences of
    // picks and chances. std::mt19937 is fully specified, but the distributions that pick and
    // chance build on it may differ between standard libraries.
    explicit Storm(unsigned seed) : m_rng(seed) {}
    // Goes through endWorld, so the hooks that capture this are dropped before the world holding
    // them is destroyed.
    ~Storm() { endWorld(); }

    // The world of the current run; newWorld replaces it after each exit, and the hooks installed
    // on it are what let actions fire inside fades and pauses.
    std::unique_ptr<TestWorld> world;
    // Counters for the closing summary: runs is the worlds started, exits the exit-icon clicks and
    // nested the actions fired from a hook. total is every action at any depth, and pauses is
    // every onSleep call, whether or not it struck.
    int runs = 0, exits = 0, nested = 0, total = 0, pauses = 0;

    void newWorld()
    {
        // Ends the previous world first, so at most one TestWorld and one set of hooks exist at a
        // time.
        endWorld();
        world = std::make_unique<TestWorld>();
        // No real timer may fire on its own: every tick comes from the storm,
        // so a seed always replays the same run.
        Timer::setSpeedUp(1e-6);
        // Each yield during a fade strikes with chance 0.04 and each pause with chance 0.5; both
        // go through maybeNested, which also bounds the depth.
        world->onYield = [this] { maybeNested(0.04, "fade"); };
        world->onSleep = [this](int ms) {
            ++pauses;
            maybeNested(0.5, QStringLiteral("pause %1").arg(ms));
        };
        // Counted before startRun, whose first log line uses runs as the run number.
        ++runs;
    }

    void endWorld()
    {
        // With no world it returns at once, so it can run before any world and again after one was
        // ended.
        if (!world)
            return;
        // The hooks are cleared before reset, so whatever the teardown yields or sleeps no longer
        // reaches maybeNested and starts actions on a world being destroyed.
        world->onYield = nullptr;
        world->onSleep = nullptr;
        world.reset();
    }

    // The run as the start-up leaves it; the storm may already strike in the strip's fade.
    void startRun()
    {
        note(QStringLiteral("start run %1").arg(runs));
        Forms::show<Desktop>();
        // Start-up only advances when the strip's timer is ticked by hand. This loop drives it
        // until a Dock appears, stops early if no Processing is left or its timer is off, and
        // gives up after 2000 ticks.
        for (int guard = 0; guard < 2000 && !Forms::find<Dock>(); ++guard) {
            // Looked up again every turn, because each tick can run nested actions through the
            // hooks that end or replace the strip.
            Processing *p = Forms::find<Processing>();
            if (!p || !p->Timer1->Enabled())
                break;
            emit p->Timer1->tick();
        }
        // Flushes whatever the ticks posted before the caller checks the invariants.
        settle();
    }

    // One top-level action.
    void act() { action(false); }

    // Static so tests can call it without a storm. Events are processed, then posted events are
    // sent, then events are processed again, so events posted by handlers in the first passes also
    // run before any check.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Returns the last n log lines joined by newlines; with fewer than n recorded, from clamps to
    // 0 and the whole log comes back.
    QString logTail(int n = 40) const
    {
        QStringList out;
        const int from = std::max(0, int(m_log.size()) - n);
        for (int i = from; i < int(m_log.size()); ++i)
            out << m_log[size_t(i)];
        return out.join(QLatin1Char('\n'));
    }

    void note(const QString &what)
    {
        // Each line is indented two spaces per nesting level, so an action struck inside a fade
        // appears under the action that started the fade.
        m_log.push_back(QString(m_depth * 2, u' ') + what);
        // The log keeps at most 200 lines and drops the oldest first, so logTail only ever sees
        // the most recent part of a long run.
        if (m_log.size() > 200)
            m_log.pop_front();
    }

private:
    std::mt19937 m_rng;
    // Depth of the action being run: 0 between actions, 1 inside a top-level one, and one more for
    // each nested level.
    int m_depth = 0;
    std::deque<QString> m_log;

    // Uniform in 0..n-1, so n must be at least 1; callers with a variable n check for an empty set
    // before picking.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // True with probability p: a draw in [0, 1) that falls below p.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }

    void maybeNested(double p, const QString &where)
    {
        // The depth test comes first, so at depth 3 no chance is drawn and the random sequence
        // moves on without it. From a top-level action this allows two further levels, at most
        // three actions stacked.
        if (m_depth >= 3 || !chance(p))
            return;
        ++nested;
        note(QStringLiteral("[in %1]").arg(where));
        action(true);
    }

    void action(bool inside)
    {
        // Depth rises before the choice, so notes made by the chosen action are indented at its
        // level and any hook it triggers sees the deeper level.
        ++m_depth;
        ++total;
        // Weights: viewer, debugger, scanner icons, exit, close box, viewer control,
        // console line, strip ticks, console tick, pending events.
        const int exitWeight = inside ? 1 : 2;
        // The weights sum to 196 plus the exit weight: 198 at the top, where an exit has 2 chances
        // in 198, and 197 inside, where it has 1.
        const int weights[] = {20, 20, 20, exitWeight, 16, 16, 60, 30, 6, 8};
        int sum = 0;
        for (int w : weights)
            sum += w;
        int r = pick(sum);   // exits: about 1% at the top, 0.5% inside
        int kind = 0;
        // The draw walks the weights, subtracting each one it passes. At the top, r = 65 passes
        // 20, 20, 20 and 2, leaving 3, which falls inside the close box's 16, so kind is 4.
        while (r >= weights[kind])
            r -= weights[kind++];
        switch (kind) {
        case 0: clickIcon(&Dock::Image1, "Image1"); break;
        case 1: clickIcon(&Dock::Image4, "Image4"); break;
        case 2: clickIcon(&Dock::Image5, "Image5"); break;
        case 3: clickIcon(&Dock::Image9, "Image9 (exit)"); break;
        case 4: closeBox(); break;
        case 5: viewerControl(); break;
        case 6: consoleLine(); break;
        case 7: stripTicks(inside); break;
        case 8: consoleTick(); break;
        // Kind 9, the last weight, only settles pending events, so deferred work runs at a random
        // point, even inside a fade.
        default:
            note(QStringLiteral("pending events"));
            settle();
            break;
        }
        --m_depth;
    }

    void clickIcon(Image *Dock::*icon, const char *name)
    {
        Dock *dock = Forms::find<Dock>();
        // With no loaded Dock the action only leaves a note and changes nothing.
        if (!dock || !dock->isLoaded()) {
            note(QStringLiteral("%1: no dock").arg(QLatin1String(name)));
            return;
        }
        note(QStringLiteral("click %1").arg(QLatin1String(name)));
        // Exit clicks are recognised by comparing member pointers before the click, so the count
        // holds even if the click takes the dock down.
        if (icon == &Dock::Image9)
            ++exits;
        click(dock->*icon);
    }

    // A tool window, open or fading out (a fading window still takes input).
    Form *someTool(bool consolesOnly)
    {
        // Collects loaded tool windows, fading ones included, and picks one uniformly. The first
        // Tools entry is left out when only consoles are wanted, because consoleLine and
        // consoleTick cast the result to ConsoleWindow.
        std::vector<Form *> candidates;
        for (const Tool &t : Tools) {
            if (consolesOnly && &t == &Tools[0])
                continue;
            if (Form *f = t.find(); f && f->isLoaded())
                candidates.push_back(f);
        }
        if (candidates.empty())
            return nullptr;
        return candidates[size_t(pick(int(candidates.size())))];
    }

    // Suffix for log lines, marking a window that was struck while it unloads.
    static QString stateName(const Form *f) { return f->isUnloading() ? QStringLiteral(" (fading)") : QString(); }

    void closeBox()
    {
        Form *f = someTool(false);
        if (!f) {
            note(QStringLiteral("close box: no tool"));
            return;
        }
        note(QStringLiteral("close box of %1%2").arg(f->name(), stateName(f)));
        // Closes the top-level window as its close box would, then settles so the resulting events
        // run before the next action.
        f->window()->close();
        settle();
    }

    void viewerControl()
    {
        Video *v = Forms::find<Video>();
        if (!v || !v->isLoaded()) {
            note(QStringLiteral("viewer control: no viewer"));
            return;
        }
        // One pick covers all seven controls: 0 to 4 are Command3 to Command7 (which + 3), and 5
        // and 6 are Label7 and Label8 (which + 2). For example, which = 5 logs Label7.
        const int which = pick(7);
        note(QStringLiteral("viewer %1%2")
                 .arg(which < 5 ? QStringLiteral("Command%1").arg(which + 3) : QStringLiteral("Label%1").arg(which + 2),
                      stateName(v)));
        switch (which) {
        // Buttons are pressed through their own click(), labels through the shared click helper,
        // since a QLabel has no click() of its own.
        case 0: v->Command3->click(); break;
        case 1: v->Command4->click(); break;
        case 2: v->Command5->click(); break;
        case 3: v->Command6->click(); break;
        case 4: v->Command7->click(); break;
        case 5: click(v->Label7); break;
        default: click(v->Label8); break;
        }
    }

    QString randomText()
    {
        // Lines built from it mix letters, digits, spaces, punctuation, both quote marks, accented
        // letters and a tab.
        static const QString alphabet =
            QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.,;:!?<>'\"éèàçÉ\t");
        // One line in ten is long, 200 to 2199 characters; the rest are 0 to 23 characters, so an
        // empty line is possible.
        const int len = chance(0.1) ? 200 + pick(2000) : pick(24);
        QString s;
        for (int i = 0; i < len; ++i)
            s += alphabet.at(pick(int(alphabet.size())));
        return s;
    }

    QString commandLine(bool scanner)
    {
        // Well-formed command lines, picked when r is 30..64 for a Scanner and 0..64 for other
        // consoles.
        static const QStringList commands = {
            "help",          "exit",         "analyse",        "scintillarium",  "close viewer",
            "close scanner", "load viewer",  "load scanner",   "close help",     "load help",
            "start",         "virtual oriv", "virtual bramen", "virtual talvia", "virtual Oriv",
        };
        // Lines close to a command: changed case, extra or missing spaces, cut-short words,
        // unknown targets, and empty or blank lines.
        static const QStringList nearMisses = {
            "Help",
            "HELP",
            " help",
            "help ",
            "exi",
            "exit ",
            "Exit",
            "close",
            "close ",
            "close  viewer",
            "close Viewer",
            "close viewer ",
            "load",
            "load ",
            "load viewer ",
            "load Scanner",
            "close debugger",
            "load debugger",
            "close dock",
            "load dock",
            "start ",
            "Start",
            "START",
            "virtual",
            "virtual ",
            "virtual oriv ",
            "virtual ORIV",
            "virtual vorn",
            "virtual  oriv",
            "virtualoriv",
            "analyse ",
            "Scintillarium",
            "",
            " ",
            "   ",
            "\t",
        };
        // Shares of r in 0..99 for a Scanner: 15 start, 15 a virtual command, 35 a listed command,
        // 20 a near miss and 15 random text. Other consoles get 65, 20 and 15 for the last three.
        const int r = pick(100);
        if (scanner && r < 15)
            return QStringLiteral("start");
        if (scanner && r < 30)
            return QStringList{"virtual oriv", "virtual bramen", "virtual talvia"}.at(pick(3));
        if (r < 65)
            return commands.at(pick(int(commands.size())));
        if (r < 85)
            return nearMisses.at(pick(int(nearMisses.size())));
        return randomText();
    }

    void consoleLine()
    {
        auto *c = static_cast<ConsoleWindow *>(someTool(true));
        if (!c) {
            note(QStringLiteral("console line: no console"));
            return;
        }
        // The Scanner is told apart by its name, and only then is the cast made, to reach its
        // Started field.
        auto *scanner = c->name() == QStringLiteral("Scanner") ? static_cast<Scanner *>(c) : nullptr;
        // A ready Scanner is mostly asked to virtualise: its pauses are where the storm strikes hardest.
        const QString line = scanner && scanner->Started == QStringLiteral("True") && chance(0.4)
                                 ? QStringList{"virtual oriv", "virtual bramen", "virtual talvia"}.at(pick(3))
                                 : commandLine(scanner != nullptr);
        note(QStringLiteral("type into %1%2: %3").arg(c->name(), stateName(c), describe(line)));
        // The line is put into the text box, and the key handler is then given key 13, the
        // carriage return, as if Enter had been pressed.
        c->Text1->setText(line);
        emit c->Text1->KeyPress(13);
    }

    void stripTicks(bool inside)
    {
        Processing *p = Forms::find<Processing>();
        if (!p || !p->isLoaded() || !p->Timer1->Enabled()) {
            note(QStringLiteral("strip ticks: no running strip"));
            return;
        }
        const int r = pick(10);
        // Burst sizes: r of 0..3 gives 1 to 10 ticks, 4..6 gives 1 to 200, and 7..9 gives 250,
        // shares of 40, 30 and 30 in a hundred.
        const int ticks = r < 4 ? 1 + pick(10) : r < 7 ? 1 + pick(200) : 250;
        note(QStringLiteral("strip ticks x%1 at %2%3").arg(ticks).arg(p->ProgressBar1->Value()).arg(stateName(p)));
        Q_UNUSED(inside);
        for (int i = 0; i < ticks; ++i) {
            // Processing is looked up again on every tick, because a tick or an action nested in
            // it can end the strip or start another; the burst stops as soon as no running strip
            // is left.
            p = Forms::find<Processing>();
            if (!p || !p->isLoaded() || !p->Timer1->Enabled())
                break;
            emit p->Timer1->tick();
        }
    }

    void consoleTick()
    {
        auto *c = static_cast<ConsoleWindow *>(someTool(true));
        // A console whose timer is off is skipped, since its timer would not tick on its own
        // either.
        if (!c || !c->Timer1->Enabled()) {
            note(QStringLiteral("console tick: no console"));
            return;
        }
        note(QStringLiteral("tick %1").arg(c->name()));
        emit c->Timer1->tick();
    }
};

// ------------------------------------------------------------- invariants

template <class T> void checkSingle(QStringList &faults, const char *name)
{
    // Counts loaded forms with the given name, and more than one is a fault. The last one found
    // must be the instance Forms::find returns, so with none loaded, find must return null.
    T *f = Forms::find<T>();
    int count = 0;
    Form *registered = nullptr;
    for (Form *g : Forms::loaded())
        if (g->name() == QLatin1String(name)) {
            ++count;
            registered = g;
        }
    if (count > 1)
        faults << QStringLiteral("%1 loaded %2 times").arg(QLatin1String(name)).arg(count);
    if (f != registered)
        faults << QStringLiteral("%1: the registered instance is not the loaded one").arg(QLatin1String(name));
}

// Empty while the run is consistent.
QString faultsDuringTheRun(const TestWorld &world)
{
    QStringList faults;
    const std::vector<Form *> loaded = Forms::loaded();
    // Settle has run before each check, so a form still in any state other than Loaded is a fade
    // or unload that never finished.
    for (Form *f : loaded)
        if (f->state() != Form::State::Loaded)
            faults << QStringLiteral("%1 still unloading after everything settled").arg(f->name());
    checkSingle<Desktop>(faults, "Desktop");
    checkSingle<Variables>(faults, "Variables");
    checkSingle<Processing>(faults, "Processing");
    checkSingle<Dock>(faults, "Dock");
    checkSingle<Debugger>(faults, "Debugger");
    checkSingle<Scanner>(faults, "Scanner");
    checkSingle<Video>(faults, "Video");
    checkSingle<Closing>(faults, "Closing");

    // Every ended run counts in world.allUnloaded, so during a run it must still be 0; a check
    // made after an exit goes to faultsAfterTheExit instead.
    if (world.allUnloaded != 0)
        faults << QStringLiteral("the run ended %1 time(s) without an exit").arg(world.allUnloaded);
    // The three forms a run keeps up the whole time; losing one without an exit is a fault.
    for (const char *needed : {"Desktop", "Variables", "Dock"}) {
        bool found = false;
        for (Form *f : loaded)
            found = found || f->name() == QLatin1String(needed);
        if (!found)
            faults << QStringLiteral("%1 gone without an exit").arg(QLatin1String(needed));
    }
    // Closing is the shutdown notice, which may only be loaded once shutdown has begun;
    // randomActions tests Forms::shuttingDown before choosing these checks.
    if (Forms::isLoaded<Closing>())
        faults << QStringLiteral("shutdown notice up without an exit");

    Dock *dock = Forms::find<Dock>();
    Variables *v = Forms::find<Variables>();
    if (dock && v) {
        // For each tool, three things must agree: its Variables field reads Open exactly when the
        // window is open, its dock icon shows the lit or the normal picture, and the icon is lit
        // exactly when the window is open.
        for (const Tool &t : Tools) {
            const bool open = isOpen(t.find());
            const QString value = v->*t.variable;
            if (value != QLatin1String(open ? "Open" : "Close"))
                faults << QStringLiteral("%1 %2 but its variable reads \"%3\"")
                              .arg(t.name, open ? "open" : "closed", value);
            const bool lit = shows(dock->*t.icon, dock->*t.lit);
            if (!lit && !shows(dock->*t.icon, dock->*t.normal))
                faults << QStringLiteral("%1 icon shows neither of its pictures").arg(t.name);
            // While a strip is on its way to the Scanner, its icon may already be lit.
            const bool eitherWay = !open && &t == &ScannerTool && stripLeadsToTheScanner();
            if (lit != open && !eitherWay)
                faults << QStringLiteral("%1 %2 but its icon is %3")
                              .arg(t.name, open ? "open" : "closed", lit ? "lit" : "unlit");
        }
    }

    // A strip left behind would never end.
    if (Processing *p = Forms::find<Processing>()) {
        // Only ticks move the strip, so a loaded one with its timer off or its bar at 100 has
        // nothing left to carry it on.
        if (!p->Timer1->Enabled())
            faults << QStringLiteral("a strip is loaded with its timer stopped (at %1)").arg(p->ProgressBar1->Value());
        else if (p->ProgressBar1->Value() >= 100.0f)
            faults << QStringLiteral("a strip is loaded with a full bar");
    }

    // Every visible top-level widget must be a FormWindow whose form is still loaded, which
    // catches foreign windows and windows left up after their form unloaded.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        auto *fw = qobject_cast<FormWindow *>(w);
        if (!fw) {
            faults << QStringLiteral("a visible %1 that is no window of the program")
                          .arg(QLatin1String(w->metaObject()->className()));
            continue;
        }
        Form *f = fw->form();
        if (std::find(loaded.begin(), loaded.end(), f) == loaded.end())
            faults << QStringLiteral("%1 visible but not loaded").arg(fw->objectName());
    }
    return faults.join(QStringLiteral("; "));
}

// After the exit, nothing may stay loaded or visible, and the run must have ended exactly once; a
// second shutdown would show as a count of 2.
QString faultsAfterTheExit(const TestWorld &world)
{
    QStringList faults;
    if (Forms::loadedCount() != 0) {
        QStringList names;
        for (Form *f : Forms::loaded())
            names << f->name();
        faults << QStringLiteral("left loaded after the exit: %1").arg(names.join(QLatin1Char(' ')));
    }
    if (world.allUnloaded != 1)
        faults << QStringLiteral("the run ended %1 time(s), expected once").arg(world.allUnloaded);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            faults << QStringLiteral("%1 still visible after the exit").arg(w->objectName());
    return faults.join(QStringLiteral("; "));
}

}   // namespace

// Two test functions: one shows that the invariant checks catch hand-made drift, the other runs
// the seeded storm; each builds its own Storm.
class TestStorm : public QObject {
    Q_OBJECT

private slots:
    // The checks themselves: a quiet run passes, each kind of drift is seen.
    void checksSeeDrift()
    {
        // With both hooks cleared and no call to act, the generator is never drawn from, so the
        // seed plays no part here.
        Storm storm(0);
        storm.newWorld();
        storm.world->onYield = nullptr;   // a quiet start-up: nothing strikes in its fade
        storm.world->onSleep = nullptr;
        storm.startRun();
        // A quiet start must pass the checks, or the drift made below could not be told apart.
        QCOMPARE(faultsDuringTheRun(*storm.world), QString());

        Dock &dock = *Forms::find<Dock>();
        Dock::light(dock.Image1, dock.Image1H);   // lit without its viewer
        QVERIFY(faultsDuringTheRun(*storm.world).contains(QStringLiteral("Video closed but its icon is lit")));
        // Image11 is the normal picture; restoring it undoes the drift before the next one.
        Dock::light(dock.Image1, dock.Image11);

        Forms::find<Variables>()->FormDebugger = QStringLiteral("Open");   // no Debugger behind it
        QVERIFY2(faultsDuringTheRun(*storm.world).contains(QStringLiteral("Debugger closed but its variable")),
                 qPrintable(faultsDuringTheRun(*storm.world)));
        Forms::find<Variables>()->FormDebugger = QStringLiteral("Close");

        Forms::show<Video>();
        Form *viewer = Forms::find<Video>();
        // A viewer opened through the model leaves everything consistent.
        QCOMPARE(faultsDuringTheRun(*storm.world), QString());
        viewer->window()->hide();
        Forms::slot<Video>().current = nullptr;   // the model forgot a window that is still up
        // The checks must notice that the model and the visible window disagree.
        QVERIFY(!faultsDuringTheRun(*storm.world).isEmpty());
        // The slot is restored before unloading, so the model unloads the viewer that is really
        // there.
        Forms::slot<Video>().current = viewer;
        Forms::unload<Video>();
        QCOMPARE(faultsDuringTheRun(*storm.world), QString());

        // The exit icon ends the run; after settling, the after-exit checks must pass too.
        click(dock.Image9);
        Storm::settle();
        QCOMPARE(faultsAfterTheExit(*storm.world), QString());
    }

    void randomActions_data()
    {
        // Each row is one seed with its action count; setting SYREL_STORM_SEED replaces all the
        // default rows with that one seed.
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("actions");
        const int actions = envInt("SYREL_STORM_ACTIONS", DefaultActionsPerSeed);
        if (qEnvironmentVariableIsSet("SYREL_STORM_SEED")) {
            // toULong returns 0 for text that is not a number, so a malformed value runs seed 0.
            const unsigned seed = unsigned(qEnvironmentVariable("SYREL_STORM_SEED").toULong());
            QTest::addRow("seed %u", seed) << seed << actions;
            return;
        }
        for (unsigned seed : DefaultSeeds)
            QTest::addRow("seed %u", seed) << seed << actions;
    }

    void randomActions()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, actions);
        QElapsedTimer clock;
        clock.start();

        Storm storm(seed);
        storm.newWorld();
        storm.startRun();
        // Builds the failure text from the seed, the index of the failing action, a replay command
        // line and the last 40 log lines; index 0 stands for start-up itself.
        auto fail = [&](int index, const QString &faults) {
            const QString message = QStringLiteral("seed %1, action %2 of %3: %4\nreplay with SYREL_STORM_SEED=%1 "
                                                   "SYREL_STORM_ACTIONS=%3\nlast actions:\n%5")
                                        .arg(seed)
                                        .arg(index)
                                        .arg(actions)
                                        .arg(faults, storm.logTail());
            return message;
        };
        {
            // Start-up can already be struck through the hooks, even by an exit, so the first
            // check picks the set that fits the present state.
            const QString out =
                Forms::shuttingDown() ? faultsAfterTheExit(*storm.world) : faultsDuringTheRun(*storm.world);
            if (!out.isEmpty())
                QFAIL(qPrintable(fail(0, out)));
        }

        for (int i = 1; i <= actions; ++i) {
            // After an exit, the next turn starts a fresh world and run; that turn counts as an
            // action but fires no storm action of its own.
            if (Forms::shuttingDown()) {
                storm.newWorld();
                storm.startRun();
            } else {
                storm.act();
                // act returns without settling, so settling here lets every deferred effect land
                // before the check.
                Storm::settle();
            }
            const QString out =
                Forms::shuttingDown() ? faultsAfterTheExit(*storm.world) : faultsDuringTheRun(*storm.world);
            if (!out.isEmpty())
                QFAIL(qPrintable(fail(i, out)));
        }
        // total includes nested actions, so it can exceed the action count; runs counts each
        // restart after an exit.
        qInfo("seed %u: %d actions (%d in all, %d inside fades or pauses), %d pauses, %d run(s), %d exit click(s), "
              "%lld ms",
              seed, actions, storm.total, storm.nested, storm.pauses, storm.runs, storm.exits, qint64(clock.elapsed()));
    }
};

// Runs the private slots of TestStorm as the test functions, randomActions once per data row.
QTEST_MAIN(TestStorm)
#include "tst_storm.moc"
