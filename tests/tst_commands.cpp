// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// The two command interpreters: the Debugger's pages and window commands,
// the Scanner's readiness, virtualisation and exit, and what happens when
// other events come in while a virtualisation is running.

#include "console/debugger.h"
#include "console/scanner.h"
#include "dock/dock.h"
#include "shell/desktop.h"
#include "shell/processing.h"
#include "common/variables.h"
#include "support.h"
#include "viewer/video.h"
#include "platform/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace platform;

namespace {

// Every echoed command line begins with this prompt; echoed() puts it in front of the typed text,
// so a change to it changes every expected output below.
const QString Prompt = QStringLiteral("Commande > ");

// Enters a line as the user would and gives every line appended from the
// echo on (the echo included).
QStringList enter(ConsoleWindow &c, const QString &line)
{
    // Counting the lines already in the list lets enter() return only what this one command adds.
    // If the command empties the list, as exit does, mid() past the end gives an empty result.
    const int before = c.List1->ListCount();
    c.Text1->setText(line);
    // 13 is the carriage-return code. The handler runs the whole command before it returns,
    // because the tests read the list at once. Test pauses go through the world's clock and do not
    // really wait.
    c.Text1_KeyPress(13);
    // The first line returned is the echo, "Commande > " plus the line. For example, "help" on the
    // Debugger gives the echo followed by the seven lines of helpPage().
    return c.List1->lines().mid(before);
}

// Builds what enter() should return. For example, echoed("load", {""}) gives {"Commande > load",
// ""}.
QStringList echoed(const QString &line, const QStringList &out) { return QStringList{Prompt + line} + out; }

// Close and load write this line first. They write the argument exactly as typed after the first
// space, so "close  viewer" yields setting(" viewer"), with the extra space kept.
QString setting(const QString &arg) { return QStringLiteral("Loading Process Command Setting : ") + arg; }

// Expected pages, written out here on their own.
QStringList helpPage()
{
    // Six lines of exactly 60 characters: two rules framing four command lines. A seventh, empty
    // line ends the page. debuggerPagesHaveTheirWidths checks the widths of the first six.
    const QString rule(60, u'-');
    return {rule,
            QStringLiteral("CLOSE <Fen> ...... Ferme 'Fen', close help pour plus d'infos"),
            QStringLiteral("HELP .................................... Affiche ce message"),
            QStringLiteral("SCINTILLARIUM.......................... View Developper Info"),
            QStringLiteral("EXIT .................................... Quitte le debugger"),
            rule,
            QString()};
}

QStringList systemCheck()
{
    // Seven lines, with a 25-character rule of '='. The "analyse" rows expect one more empty line
    // after these.
    return {QString(),         QStringLiteral("Starting System Check ..."),
            QString(25, u'='), QString(),
            QString(),         QStringLiteral("End."),
            QString()};
}

QStringList closeSyntax()
{
    // Ten lines, with the first and last a 39-dash rule. The window names listed here are the only
    // ones close acts on.
    const QString rule(39, u'-');
    return {rule,
            QStringLiteral("Syntaxe : close <fenetre>"),
            QString(),
            QStringLiteral("<fenetre> peut être :"),
            QStringLiteral("- viewer (Fermer le Syrel World Viewer)"),
            QStringLiteral("- scanner (Ferme le scanner)"),
            QStringLiteral("- help (Affiche cette aide)"),
            QString(),
            QStringLiteral("Minuscules obligatoire !"),
            rule};
}

QStringList loadSyntax()
{
    // Same shape as the close page, only the verb and the actions differ.
    // debuggerPagesHaveTheirWidths checks the size and rules of both.
    const QString rule(39, u'-');
    return {rule,
            QStringLiteral("Syntaxe : load <fenetre>"),
            QString(),
            QStringLiteral("<fenetre> peut être :"),
            QStringLiteral("- viewer (Lance le Syrel World Viewer)"),
            QStringLiteral("- scanner (Lance le scanner)"),
            QStringLiteral("- help (Affiche cette aide)"),
            QString(),
            QStringLiteral("Minuscules obligatoire !"),
            rule};
}

QStringList scannerHelp()
{
    // Six lines of exactly 59 characters. The scanner test adds the trailing empty line itself, so
    // this list holds only the framed page.
    const QString rule(59, u'-');
    return {rule,
            QStringLiteral("START ....... Démarre le processus et initialise le systeme"),
            QStringLiteral("VIRTUAL <Perso> ..... Scan, Transfert et virtualise <Perso>"),
            QStringLiteral("HELP ................................... Affiche ce message"),
            QStringLiteral("EXIT ....................... Quitte le programme de Scanner"),
            rule};
}

// The Scanner's answer to any "virtual" line while Started is "False". It is given whatever the
// persona, even an unknown or empty one.
const QString NotReady = QStringLiteral("ERREUR : Processus de Virtualisation non pret ! => start");
QString refused(const QString &persona)
{
    // The persona appears verbatim between the parentheses. So "oriv " shows its trailing space,
    // and an empty persona gives "ERREUR () : ...".
    return QStringLiteral("ERREUR (") + persona + QStringLiteral(") : Perso accepté : oriv - bramen - talvia");
}

QStringList sequence(const QString &persona)
{
    // The five lines of an accepted virtualisation. The test clock records three pauses: 1500
    // after "Transfert", 1000 after "Scanner", 2000 after "Virtualisation ... ".
    return {QString(), QStringLiteral("Transfert ") + persona, QStringLiteral("Scanner ") + persona,
            QStringLiteral("Virtualisation ... "), QString()};
}

// Compares pixels through toImage(), so two Image controls holding equal pictures match even when
// they were loaded separately.
bool samePicture(const Image *a, const Image *b) { return a->Picture().toImage() == b->Picture().toImage(); }

// The viewer's first player engine, cast to FakeEngine. The cast yields null for any other engine
// type, and the callers dereference it, so these tests rely on the viewer running on FakeEngine.
FakeEngine *engineOf(Video &v) { return qobject_cast<FakeEngine *>(v.WindowsMediaPlayer1(1)->engine()); }

// Calls fn with each top-level window as it is shown.
struct ShowSpy : QObject {
    // Optional callback. While it is empty, shown windows are ignored.
    std::function<void(QWidget *)> fn;
    // The filter sits on the application object, so it sees events of every object. The destructor
    // removes it, which ties the spy to the test's scope.
    ShowSpy() { qApp->installEventFilter(this); }
    ~ShowSpy() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Only Show events of widgets that are windows reach fn; child widgets being shown are
        // skipped. isWidgetType() is checked before the static_cast.
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow() && fn)
            fn(static_cast<QWidget *>(o));
        // Returning false lets the Show event go on to its widget unchanged.
        return false;
    }
};

// Queues the keys of a line and Enter, as if typed while the thread is blocked.
void queueTyping(QWidget *target, const QString &line)
{
    // Events are posted, not sent, so nothing happens until the event loop next runs. Each
    // character is a press and a release with key code 0 and the character as text.
    for (QChar ch : line) {
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch)));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch)));
    }
    // The Return press ends the line, as lineQueuedDuringAPauseRunsAtTheNextEventPoint shows by
    // finding the queued command run.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
}

}   // namespace

// Each test slot gets a fresh TestWorld from init() and drops it in cleanup(). The tests read its
// recorded sleeps, yields and allUnloaded, and hook its onSleep and onYield to act at the pause
// and fade points.
class TestCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;

    Debugger &openDebugger()
    {
        // Variables is loaded before the console is shown, so the shared state it reads and writes
        // (FormDebugger, FormVideo, Scanner, Processing) is already there.
        Forms::get<Variables>();
        Forms::show<Debugger>();
        return *Forms::find<Debugger>();
    }

    // Returns the Scanner freshly shown, with Started "False" and its three opening lines in the
    // list.
    Scanner &openScanner()
    {
        Forms::get<Variables>();
        Forms::show<Scanner>();
        return *Forms::find<Scanner>();
    }

    // After "start", Started is "True" and the viewer is open and placed beside the Scanner. Every
    // virtual command needs this state to pass the readiness check.
    Scanner &readyScanner()
    {
        Scanner &s = openScanner();
        enter(s, QStringLiteral("start"));
        return s;
    }

private slots:
    // A new world per test keeps recorded sleeps, yields and loaded forms from leaking between
    // tests.
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    // ------------------------------------------------------------ Debugger

    void debuggerPagesHaveTheirWidths()
    {
        // The expected pages are checked first, so a mistake in the helpers above is caught here
        // rather than showing up as a mismatch later.
        const QStringList help = helpPage();
        // Only six lines are measured; the seventh entry is the empty line that ends the page.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(help.at(i).size(), 60);
        for (const QStringList &page : {closeSyntax(), loadSyntax()}) {
            QCOMPARE(page.size(), 10);
            QCOMPARE(page.first(), QString(39, u'-'));
            QCOMPARE(page.last(), QString(39, u'-'));
        }
        Debugger &d = openDebugger();
        // mid(1) drops the echo line, so index 0 is the first 60-dash rule and index 6 the closing
        // empty line.
        const QStringList out = enter(d, QStringLiteral("help")).mid(1);
        QCOMPARE(out.size(), 7);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(out.at(i).size(), 60);
        QCOMPARE(out.at(0), QString(60, u'-'));
        QCOMPARE(out.at(5), QString(60, u'-'));
    }

    // One row per line, with the output expected after the echo. e is the empty line that every
    // answer ends with.
    void debuggerAnswersEachLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("out");
        const QString e;
        QTest::newRow("help") << "help" << helpPage();
        // Analyse gives 8 lines after the echo: the 7 of systemCheck and one more empty line.
        QTest::newRow("analyse") << "analyse" << systemCheck() + QStringList{e};
        // The close help and load help answers differ only in the extra leading empty line that
        // load writes before its setting line.
        QTest::newRow("close help") << "close help" << QStringList{setting("help"), e} + closeSyntax() + QStringList{e};
        QTest::newRow("load help") << "load help" << QStringList{e, setting("help"), e} + loadSyntax() + QStringList{e};
        // A window name that is not recognised gives just the setting line and two empty lines;
        // nothing opens or closes.
        QTest::newRow("close other") << "close dock" << QStringList{setting("dock"), e, e};
        QTest::newRow("load other") << "load dock" << QStringList{e, setting("dock"), e, e};
        QTest::newRow("close, empty argument") << "close " << QStringList{setting(""), e, e};
        QTest::newRow("load, empty argument") << "load " << QStringList{e, setting(""), e, e};
        // The argument starts right after the first space, so a doubled space leaves " viewer",
        // which matches no window.
        QTest::newRow("close, doubled space") << "close  viewer" << QStringList{setting(" viewer"), e, e};
        QTest::newRow("load, doubled space") << "load  viewer" << QStringList{e, setting(" viewer"), e, e};
        // Matching is exact and case-sensitive, so "Viewer", "help " and "scanner " fall through
        // to the two-empty-line answer.
        QTest::newRow("close Viewer") << "close Viewer" << QStringList{setting("Viewer"), e, e};
        QTest::newRow("close help, trailing space") << "close help " << QStringList{setting("help "), e, e};
        QTest::newRow("load scanner, trailing space") << "load scanner " << QStringList{e, setting("scanner "), e, e};
        QTest::newRow("load viewer, capital") << "load Viewer" << QStringList{e, setting("Viewer"), e, e};
        // Lines that match no command: wrong case, stray spaces, missing argument or space, and
        // Scanner commands. Each gets a single empty line.
        for (const char *line : {"HELP",
                                 "Help",
                                 " help",
                                 "help ",
                                 "close",
                                 "load",
                                 "",
                                 "EXIT",
                                 "Exit",
                                 " exit",
                                 "exit ",
                                 "Analyse",
                                 "analyse ",
                                 " analyse",
                                 "SCINTILLARIUM",
                                 "Scintillarium",
                                 "scintillarium ",
                                 "CLOSE viewer",
                                 "Close viewer",
                                 " close viewer",
                                 "LOAD viewer",
                                 "Load viewer",
                                 " load viewer",
                                 "closeviewer",
                                 "loadviewer",
                                 "start",
                                 "virtual oriv"})
            QTest::newRow(*line ? line : "(empty)") << QString::fromUtf8(line) << QStringList{e};
    }
    // Besides the output, the input box is cleared after each line, and CommandeText keeps the
    // line exactly as entered, even when the line does nothing.
    void debuggerAnswersEachLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, out);
        Debugger &d = openDebugger();
        QCOMPARE(enter(d, line), echoed(line, out));
        QCOMPARE(d.Text1->Text(), QString());
        QCOMPARE(d.CommandeText, line);
        // None of these opens or closes anything.
        QVERIFY(Forms::isLoaded<Debugger>());
        QVERIFY(!Forms::isLoaded<Video>());
        QVERIFY(!Forms::isLoaded<Scanner>());
        QVERIFY(!Forms::isLoaded<Processing>());
        QCOMPARE(Forms::get<Variables>().FormDebugger, QStringLiteral("Open"));
    }

    // Only the shape of the credits page is checked: its fixed lines, its blank lines and the
    // prefixes and suffixes of the rest. The names themselves are not checked.
    void debuggerShowsTheDevelopers()
    {
        Debugger &d = openDebugger();
        const QStringList all = enter(d, QStringLiteral("scintillarium"));
        QCOMPARE(all.first(), Prompt + QStringLiteral("scintillarium"));
        // 25 lines: the echo, 23 lines of credits and a closing empty line.
        QCOMPARE(all.size(), 1 + 23 + 1);
        QCOMPARE(all.last(), QString());
        // b holds the 23 credit lines; line(n) is 1-based, so line(1) is b.at(0).
        const QStringList b = all.mid(1, 23);
        auto line = [&b](int n) { return b.at(n - 1); };
        for (int n : {1, 2, 5, 9, 11, 12, 19})
            QCOMPARE(line(n), QString());
        QCOMPARE(line(3), QStringLiteral("Informations Créateurs / Développeurs"));
        QCOMPARE(line(4), QString(37, u'='));

        QVERIFY(line(6).startsWith(QStringLiteral("Conception, Codage : ")));
        QVERIFY(line(6).endsWith(QStringLiteral(" (Scintillarium)")));
        // Strictly longer than the bare template, so some name stands between the prefix and "
        // (Scintillarium)".
        QVERIFY(line(6).size() > int(strlen("Conception, Codage :  (Scintillarium)")));
        QVERIFY(line(7).startsWith(QStringLiteral("Graphisme : ")));
        // mid(12) skips "Graphisme : ", which is 12 characters. The rest must be exactly two
        // entries separated by ", ".
        QCOMPARE(line(7).mid(12).split(QStringLiteral(", ")).size(), 2);
        QVERIFY(line(8).startsWith(QStringLiteral("Testeurs : ")) && line(8).size() > 11);
        QVERIFY(line(10).startsWith(QStringLiteral("Emulation de l'interface du SuperCalculateur de ")));
        QCOMPARE(line(13), QStringLiteral("Remerciement :"));
        for (int n : {14, 15}) {
            QVERIFY2(line(n).startsWith(QStringLiteral("- ")) && line(n).endsWith(u')') &&
                         line(n).contains(QStringLiteral(" (")),
                     qPrintable(line(n)));
        }
        QVERIFY(line(16).startsWith(QStringLiteral("- ")) && line(16).size() > 2);
        QVERIFY(line(17).startsWith(QStringLiteral("- Le Forum ")));
        QVERIFY(line(17).endsWith(QStringLiteral(" et ses membres")));
        QCOMPARE(line(18), QStringLiteral("- Toutes les personnes que j'ai oublié, mais que je remercie également !"));
        QVERIFY(line(20).contains(QStringLiteral("2005")) && line(20).contains(QStringLiteral("2007")));
        QVERIFY(line(20).contains(QStringLiteral("freeware"), Qt::CaseInsensitive));
        QVERIFY(line(20).contains(QStringLiteral("open source"), Qt::CaseInsensitive));
        QVERIFY(line(21).startsWith(QStringLiteral("Toutes les vidéos ont été faite par ")));
        QVERIFY(line(21).endsWith(u'.') && line(21).size() > int(strlen("Toutes les vidéos ont été faite par .")));
        QVERIFY(line(22).startsWith(QStringLiteral("Une partie du boot est repris de ")));
        QVERIFY(line(22).endsWith(u'.'));
        QVERIFY(line(23).startsWith(QStringLiteral("Courriel : ")));
        // mid(11) skips "Courriel : ", which is 11 characters, leaving only the address for the
        // checks below.
        const QString address = line(23).mid(11);
        QVERIFY2(address.contains(u'@') && address.endsWith(QStringLiteral(".example.org")), qPrintable(address));
    }

    void debuggerKeepsNoStateBetweenLines()
    {
        Debugger &d = openDebugger();
        QCOMPARE(enter(d, QStringLiteral("analyse")), echoed("analyse", systemCheck() + QStringList{QString()}));
        QCOMPARE(enter(d, QStringLiteral("analyse")), echoed("analyse", systemCheck() + QStringList{QString()}));
        QCOMPARE(enter(d, QStringLiteral("help")), echoed("help", helpPage()));
        // 29 lines: the Debugger's 3 opening lines, 9 for each analyse (echo, 7 check lines, 1
        // empty) and 8 for help (echo plus 7).
        QCOMPARE(d.List1->ListCount(), 3 + 2 * 9 + 8);
    }

    void debuggerClosesTheViewerAfterSayingSo()
    {
        Debugger &d = openDebugger();
        Forms::show<Video>();
        QVERIFY(Forms::isLoaded<Video>());
        QStringList lastLines;
        // Records the list's newest line at each yield while the viewer is unloading, keeping only
        // changes. This shows what the console displays during the fade.
        world->onYield = [&] {
            Video *v = Forms::find<Video>();
            if (v && v->isUnloading() && (lastLines.isEmpty() || lastLines.last() != d.List1->lines().last()))
                lastLines << d.List1->lines().last();
        };
        const QStringList out = enter(d, QStringLiteral("close viewer"));
        // The final empty line is written only after the viewer has gone, which lastLines confirms
        // by never seeing it during the fade.
        QCOMPARE(out, echoed("close viewer", {setting("viewer"), QString(),
                                              QStringLiteral("Tentative de fermeture de Syrel Viewer"), QString()}));
        // During the fade the attempt line is the newest, the closing "" not yet there.
        QCOMPARE(lastLines, QStringList{QStringLiteral("Tentative de fermeture de Syrel Viewer")});
        QVERIFY(!Forms::isLoaded<Video>());
        QCOMPARE(Forms::get<Variables>().FormVideo, QStringLiteral("Close"));
        QVERIFY(Forms::isLoaded<Debugger>());
    }

    void debuggerTriesToCloseAClosedViewer()
    {
        Debugger &d = openDebugger();
        QCOMPARE(enter(d, QStringLiteral("close viewer")),
                 echoed("close viewer", {setting("viewer"), QString(),
                                         QStringLiteral("Tentative de fermeture de Syrel Viewer"), QString()}));
        QVERIFY(!Forms::isLoaded<Video>());
        // Closing a viewer that is not loaded still prints the attempt, but no yield happens, so
        // no fade is run.
        QCOMPARE(world->yields, 0);
        QCOMPARE(Forms::get<Variables>().FormVideo, QStringLiteral("Close"));
    }

    void debuggerDoubledSpaceClosesNothing()
    {
        Debugger &d = openDebugger();
        Forms::show<Video>();
        Video *v = Forms::find<Video>();
        QCOMPARE(enter(d, QStringLiteral("close  viewer")),
                 echoed("close  viewer",
                        {QStringLiteral("Loading Process Command Setting :  viewer"), QString(), QString()}));
        // The same Video instance remains, not unloading, because " viewer" with a leading space
        // names no window.
        QCOMPARE(Forms::find<Video>(), v);
        QVERIFY(!v->isUnloading());
        QCOMPARE(Forms::get<Variables>().FormVideo, QStringLiteral("Open"));
    }

    void debuggerOpensTheViewerAfterSayingSo()
    {
        Debugger &d = openDebugger();
        QStringList seen;
        ShowSpy spy;
        // Takes the list's newest line when the Video window is shown. This proves the
        // announcement is written before the viewer appears.
        spy.fn = [&](QWidget *w) {
            if (w->objectName() == QLatin1String("Video"))
                seen << d.List1->lines().last();
        };
        QCOMPARE(enter(d, QStringLiteral("load viewer")),
                 echoed("load viewer", {QString(), setting("viewer"), QString(),
                                        QStringLiteral("Ouverture du Syrel World Viewer ..."), QString()}));
        QCOMPARE(seen, QStringList{QStringLiteral("Ouverture du Syrel World Viewer ...")});
        Video *v = Forms::find<Video>();
        QVERIFY(v);
        QVERIFY(v->window()->isVisible());
        QCOMPARE(Forms::get<Variables>().FormVideo, QStringLiteral("Open"));
        // Opening starts exactly one play on the new viewer's engine.
        QCOMPARE(engineOf(*v)->plays, 1);
    }

    void debuggerBringsAnOpenViewerForward()
    {
        Debugger &d = openDebugger();
        Forms::show<Video>();
        Video *v = Forms::find<Video>();
        FakeEngine *engine = engineOf(*v);
        // These counts are taken before the command so the test can show that load viewer on an
        // open viewer creates no engine, play, source or form. It only keeps the viewer visible.
        const int plays = engine->plays;
        const int sources = int(engine->sources.size());
        const int engines = int(FakeEngine::live().size());
        const int loaded = Forms::loadedCount();
        QCOMPARE(enter(d, QStringLiteral("load viewer")),
                 echoed("load viewer", {QString(), setting("viewer"), QString(),
                                        QStringLiteral("Ouverture du Syrel World Viewer ..."), QString()}));
        QCOMPARE(Forms::find<Video>(), v);
        QVERIFY(!v->isUnloading());
        QCOMPARE(engineOf(*v), engine);
        QCOMPARE(engine->plays, plays);
        QCOMPARE(int(engine->sources.size()), sources);
        QCOMPARE(int(FakeEngine::live().size()), engines);
        QCOMPARE(Forms::loadedCount(), loaded);
        QVERIFY(v->window()->isVisible());
    }

    void debuggerOpensTheScannerDirectly()
    {
        Debugger &d = openDebugger();
        Variables &vars = Forms::get<Variables>();
        // "Loading" is the Processing value before any progress run. It must stay so, since load
        // scanner bypasses the progress window.
        QCOMPARE(vars.Processing, QStringLiteral("Loading"));
        QStringList seen;
        ShowSpy spy;
        // "progress window shown" would appear in seen if the Processing form were shown, so the
        // single expected entry also proves it never was.
        spy.fn = [&](QWidget *w) {
            if (w->objectName() == QLatin1String("Scanner"))
                seen << d.List1->lines().last();
            if (w->objectName() == QLatin1String("Processing"))
                seen << QStringLiteral("progress window shown");
        };
        QCOMPARE(enter(d, QStringLiteral("load scanner")),
                 echoed("load scanner", {QString(), setting("scanner"), QString(),
                                         QStringLiteral("Ouverture du Scanner ..."), QString()}));
        QCOMPARE(seen, QStringList{QStringLiteral("Ouverture du Scanner ...")});
        QVERIFY(!Forms::isLoaded<Processing>());
        QCOMPARE(vars.Processing, QStringLiteral("Loading"));
        QCOMPARE(vars.Scanner, QStringLiteral("Open"));
        Scanner *s = Forms::find<Scanner>();
        QVERIFY(s);
        QVERIFY(s->window()->isVisible());
        // A Scanner opened this way starts with its three banner lines and is not ready (Started
        // "False").
        QCOMPARE(linesOf(*s),
                 (QStringList{QStringLiteral("Syrel Software Emulation. Version 1.0"),
                              QStringLiteral("Scanner System Interface. Type 'help' for help page ..."), QString()}));
        QCOMPARE(s->Started, QStringLiteral("False"));
        Dock &dock = Forms::get<Dock>();
        // The dock's Scanner icon shows its lit picture Image5H, not the picture Image55 it
        // returns to once the Scanner closes.
        QVERIFY(!samePicture(dock.Image5H, dock.Image55));
        QVERIFY(samePicture(dock.Image5, dock.Image5H));
    }

    void debuggerClosesTheScanner()
    {
        Debugger &d = openDebugger();
        Forms::show<Scanner>();
        QCOMPARE(Forms::get<Variables>().Scanner, QStringLiteral("Open"));
        QStringList lastLines;
        // As with the viewer, the newest line is sampled during the Scanner's fade, so the closing
        // empty line must not yet be written.
        world->onYield = [&] {
            Scanner *s = Forms::find<Scanner>();
            if (s && s->isUnloading() && (lastLines.isEmpty() || lastLines.last() != d.List1->lines().last()))
                lastLines << d.List1->lines().last();
        };
        QCOMPARE(enter(d, QStringLiteral("close scanner")),
                 echoed("close scanner", {setting("scanner"), QString(),
                                          QStringLiteral("Tentative de fermeture du Scanner"), QString()}));
        QCOMPARE(lastLines, QStringList{QStringLiteral("Tentative de fermeture du Scanner")});
        QVERIFY(!Forms::isLoaded<Scanner>());
        QCOMPARE(Forms::get<Variables>().Scanner, QStringLiteral("Close"));
        Dock &dock = Forms::get<Dock>();
        // Once closed, the dock icon holds Image55 again.
        QVERIFY(samePicture(dock.Image5, dock.Image55));
        // A closed Scanner is left closed.
        QCOMPARE(enter(d, QStringLiteral("close scanner")),
                 echoed("close scanner", {setting("scanner"), QString(),
                                          QStringLiteral("Tentative de fermeture du Scanner"), QString()}));
        QVERIFY(!Forms::isLoaded<Scanner>());
    }

    void debuggerExitLeavesOneLineWhileFading()
    {
        Debugger &d = openDebugger();
        enter(d, QStringLiteral("help"));
        QStringList during;
        // Joins the whole list into one string at each yield during the Debugger's fade, so any
        // other line left in the list would show up.
        world->onYield = [&] {
            Debugger *now = Forms::find<Debugger>();
            if (now && now->isUnloading()) {
                const QString seen = linesOf(*now).join(u'|');
                if (during.isEmpty() || during.last() != seen)
                    during << seen;
            }
        };
        // QPointer becomes null if the ListBox is deleted. Holding it lets the test read the list
        // after the Debugger unloads and check that the widget still exists.
        QPointer<ListBox> list = d.List1;
        d.Text1->setText(QStringLiteral("exit"));
        // Text1_KeyPress is called directly because exit empties the list, and enter() would then
        // return nothing useful.
        d.Text1_KeyPress(13);
        QVERIFY(world->yields > 0);
        // The help output entered before is gone: during the fade the list holds only the
        // unloading message.
        QCOMPARE(during, QStringList{QStringLiteral("Unloading Process ...")});
        QVERIFY(!Forms::isLoaded<Debugger>());
        QCOMPARE(Forms::get<Variables>().FormDebugger, QStringLiteral("Close"));
        QVERIFY(list);
        QCOMPARE(list->lines(), QStringList{QStringLiteral("Unloading Process ...")});
        Dock &dock = Forms::get<Dock>();
        // The Debugger's dock icon holds Image44 again once it closes.
        QVERIFY(samePicture(dock.Image4, dock.Image44));
    }

    // ------------------------------------------------------------- Scanner

    void scannerHelp()
    {
        Scanner &s = openScanner();
        const QStringList out = enter(s, QStringLiteral("help"));
        // The :: prefix picks the namespace-scope helper, since this test slot has the same name.
        QCOMPARE(out, echoed("help", ::scannerHelp() + QStringList{QString()}));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(out.at(1 + i).size(), 59);
        QCOMPARE(out.at(1), QString(59, u'-'));
        QCOMPARE(out.at(6), QString(59, u'-'));
        QCOMPARE(s.Started, QStringLiteral("False"));
    }

    void scannerIgnoresWhatIsNoCommand_data()
    {
        QTest::addColumn<QString>("line");
        // Case, stray or missing spaces, a misspelt keyword and Debugger commands are all ignored
        // by the Scanner: just an empty line and no pause.
        for (const char *line :
             {"HELP",        "Help",    " help",        "help ",        "virtual",       "",
              "START",       "Start",   " start",       "start ",       "EXIT",          "Exit",
              " exit",       "exit ",   "Virtual oriv", "VIRTUAL oriv", " virtual oriv", "virtualoriv",
              "virtua oriv", "analyse", "close scanner"})
            QTest::newRow(*line ? line : "(empty)") << QString::fromUtf8(line);
    }
    void scannerIgnoresWhatIsNoCommand()
    {
        QFETCH(QString, line);
        Scanner &s = openScanner();
        QCOMPARE(enter(s, line), echoed(line, {QString()}));
        QCOMPARE(s.Started, QStringLiteral("False"));
        QVERIFY(Forms::isLoaded<Scanner>());
        QVERIFY(!Forms::isLoaded<Video>());
        QVERIFY(world->sleeps.isEmpty());

        // Ready, the same lines still do nothing.
        enter(s, QStringLiteral("start"));
        // Cleared after start so the check below covers only the ignored line itself.
        world->sleeps.clear();
        QCOMPARE(enter(s, line), echoed(line, {QString()}));
        QCOMPARE(s.Started, QStringLiteral("True"));
        QVERIFY(world->sleeps.isEmpty());
    }

    void scannerStartArrangesTheScreen()
    {
        Scanner &s = openScanner();
        QVERIFY(!Forms::isLoaded<Video>());
        const QStringList out = enter(s, QStringLiteral("start"));
        // Start answers "Systeme Pret !" and two empty lines. It also moves the Scanner, opens the
        // viewer and sets Started to "True", all without a pause.
        QCOMPARE(out, echoed("start", {QStringLiteral("Systeme Pret !"), QString(), QString()}));
        QCOMPARE(s.Started, QStringLiteral("True"));
        QCOMPARE(s.Left(), 50);
        Video *v = Forms::find<Video>();
        QVERIFY(v);
        QVERIFY(v->window()->isVisible());
        // The viewer's left edge equals the Scanner's height, and the two share a top, so the
        // viewer sits to the right of a Scanner placed at Left 50.
        QCOMPARE(v->Left(), s.Height());
        QCOMPARE(v->Top(), s.Top());
        // The outer height, not the width: the client area is square and the
        // title bar adds to the height (it may be nil where nothing is drawn).
        QVERIFY(s.Height() >= s.Width());
        // Height is the frame's outer height in pixels, converted to twips with toTwipsY, so it
        // includes the title bar.
        QCOMPARE(s.Height(), toTwipsY(s.window()->frameGeometry().height()));
        // Started from the Scanner, the viewer hides Label7 and Label8 and keeps Label1 to Label6
        // visible.
        QVERIFY(v->Label7->isHidden());
        QVERIFY(v->Label8->isHidden());
        for (Label *l : {v->Label1, v->Label2, v->Label3, v->Label4, v->Label5, v->Label6})
            QVERIFY2(!l->isHidden(), qPrintable(l->objectName()));
        QCOMPARE(Forms::get<Variables>().FormVideo, QStringLiteral("Open"));
        QCOMPARE(engineOf(*v)->plays, 1);
        QVERIFY(world->sleeps.isEmpty());
    }

    void scannerStartTwiceKeepsTheViewer()
    {
        Scanner &s = openScanner();
        enter(s, QStringLiteral("start"));
        Video *v = Forms::find<Video>();
        FakeEngine *engine = engineOf(*v);
        // The engine's counts are taken before the second start to show that it reuses the open
        // viewer: same instance and engine, no new play, source or engine.
        const int plays = engine->plays;
        const int sources = int(engine->sources.size());
        const int engines = int(FakeEngine::live().size());
        QCOMPARE(enter(s, QStringLiteral("start")),
                 echoed("start", {QStringLiteral("Systeme Pret !"), QString(), QString()}));
        QCOMPARE(s.Started, QStringLiteral("True"));
        QCOMPARE(Forms::find<Video>(), v);
        QVERIFY(!v->isUnloading());
        QCOMPARE(engineOf(*v), engine);
        QCOMPARE(engine->plays, plays);
        QCOMPARE(int(engine->sources.size()), sources);
        QCOMPARE(int(FakeEngine::live().size()), engines);
        QCOMPARE(v->Left(), s.Height());
        QCOMPARE(v->Top(), s.Top());
        QCOMPARE(s.Left(), 50);
        // mid(3) skips the three banner lines, leaving exactly the two identical start exchanges.
        QCOMPARE(linesOf(s).mid(3), echoed("start", {QStringLiteral("Systeme Pret !"), QString(), QString()}) +
                                        echoed("start", {QStringLiteral("Systeme Pret !"), QString(), QString()}));
    }

    void scannerStartReopensAClosedViewer()
    {
        Scanner &s = readyScanner();
        // Unloading the viewer leaves the Scanner ready (Started stays "True"), so start must load
        // and place a new viewer.
        Forms::unload<Video>();
        QVERIFY(!Forms::isLoaded<Video>());
        QCOMPARE(s.Started, QStringLiteral("True"));
        QCOMPARE(enter(s, QStringLiteral("start")),
                 echoed("start", {QStringLiteral("Systeme Pret !"), QString(), QString()}));
        Video *v = Forms::find<Video>();
        QVERIFY(v);
        QCOMPARE(v->Left(), s.Height());
        QVERIFY(v->Label7->isHidden() && v->Label8->isHidden() && !v->Label6->isHidden());
    }

    // The readiness check comes before the persona check: even an unknown or empty persona gets
    // NotReady rather than a refusal.
    void scannerIsNotReadyBeforeStart_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("oriv") << "virtual oriv";
        QTest::newRow("talvia") << "virtual talvia";
        QTest::newRow("unknown") << "virtual nobody";
        QTest::newRow("empty") << "virtual ";
    }
    void scannerIsNotReadyBeforeStart()
    {
        QFETCH(QString, line);
        Scanner &s = openScanner();
        QCOMPARE(enter(s, line), echoed(line, {NotReady, QString()}));
        QVERIFY(world->sleeps.isEmpty());
        QCOMPARE(s.Started, QStringLiteral("False"));
    }

    void scannerRefusesOtherPersonas_data()
    {
        // Only the exact lowercase names oriv, bramen and talvia are accepted. Case, spaces, an
        // empty name or two names are all refused with the text as typed.
        QTest::addColumn<QString>("persona");
        QTest::newRow("empty") << "";
        QTest::newRow("capital") << "Oriv";
        QTest::newRow("all capitals") << "TALVIA";
        QTest::newRow("trailing space") << "oriv ";
        QTest::newRow("leading space") << " oriv";
        QTest::newRow("unknown") << "vorn";
        QTest::newRow("two") << "oriv bramen";
    }
    void scannerRefusesOtherPersonas()
    {
        QFETCH(QString, persona);
        Scanner &s = readyScanner();
        const QString line = QStringLiteral("virtual ") + persona;
        QCOMPARE(enter(s, line), echoed(line, {refused(persona), QString()}));
        QVERIFY(world->sleeps.isEmpty());
        QCOMPARE(s.Started, QStringLiteral("True"));
    }

    void scannerVirtualises_data()
    {
        QTest::addColumn<QString>("persona");
        QTest::newRow("oriv") << "oriv";
        QTest::newRow("bramen") << "bramen";
        QTest::newRow("talvia") << "talvia";
    }
    void scannerVirtualises()
    {
        QFETCH(QString, persona);
        Scanner &s = readyScanner();
        Video *v = Forms::find<Video>();
        const QString formVideo = Forms::get<Variables>().FormVideo;
        QList<QPair<int, QString>> atPause;
        // Pairs each pause length with the list's newest line at that moment, proving that each
        // line is written before its pause.
        world->onSleep = [&](int ms) { atPause << qMakePair(ms, s.List1->lines().last()); };
        const QString line = QStringLiteral("virtual ") + persona;
        QCOMPARE(enter(s, line), echoed(line, sequence(persona)));
        // The test clock records the pauses instead of waiting. Virtualising neither changes
        // Started, nor reopens or replaces the viewer, nor changes FormVideo.
        QCOMPARE(world->sleeps, (QVector<int>{1500, 1000, 2000}));
        // Each line is written before the pause that follows it.
        QCOMPARE(atPause, (QList<QPair<int, QString>>{{1500, QStringLiteral("Transfert ") + persona},
                                                      {1000, QStringLiteral("Scanner ") + persona},
                                                      {2000, QStringLiteral("Virtualisation ... ")}}));
        QCOMPARE(s.Started, QStringLiteral("True"));
        QCOMPARE(Forms::find<Video>(), v);
        QCOMPARE(Forms::get<Variables>().FormVideo, formVideo);
        QCOMPARE(Forms::get<Variables>().Scanner, QStringLiteral("Open"));
    }

    void scannerVirtualisesWithoutAViewer()
    {
        Scanner &s = readyScanner();
        Forms::unload<Video>();
        QCOMPARE(s.Started, QStringLiteral("True"));
        // The sequence runs in full without a viewer and does not open one.
        QCOMPARE(enter(s, QStringLiteral("virtual oriv")), echoed("virtual oriv", sequence("oriv")));
        QVERIFY(!Forms::isLoaded<Video>());
    }

    void scannerExitWithoutAViewer()
    {
        Scanner &s = openScanner();
        QPointer<ListBox> list = s.List1;
        QStringList during;
        world->onYield = [&] {
            Scanner *now = Forms::find<Scanner>();
            if (now && now->isUnloading()) {
                const QString seen = linesOf(*now).join(u'|');
                if (during.isEmpty() || during.last() != seen)
                    during << seen;
            }
        };
        // Taken before exit so the test can show that exactly one form, the Scanner, unloads when
        // no viewer is open.
        const int loadedBefore = Forms::loadedCount();
        s.Text1->setText(QStringLiteral("exit"));
        s.Text1_KeyPress(13);
        // During the fade the list holds only "Closing ...". Earlier banner lines are cleared
        // before the Scanner fades.
        QCOMPARE(during, QStringList{QStringLiteral("Closing ...")});
        QVERIFY(!Forms::isLoaded<Scanner>());
        QVERIFY(!Forms::isLoaded<Video>());
        QCOMPARE(Forms::loadedCount(), loadedBefore - 1);
        QCOMPARE(Forms::get<Variables>().Scanner, QStringLiteral("Close"));
        QCOMPARE(Forms::get<Variables>().FormVideo, QStringLiteral("Close"));
        Dock &dock = Forms::get<Dock>();
        QVERIFY(samePicture(dock.Image5, dock.Image55));
        QVERIFY(list);
        QCOMPARE(list->lines(), QStringList{QStringLiteral("Closing ...")});
        // After exit the old instance reads Started "False", so readiness does not survive
        // closing.
        QCOMPARE(s.Started, QStringLiteral("False"));
    }

    void scannerExitClosesTheViewerFirst()
    {
        Scanner &s = readyScanner();
        QVERIFY(Forms::isLoaded<Video>());
        QStringList during;
        // Labels each yield by which form is fading and whether the other is still there, followed
        // by the Scanner's whole list. Only changes are kept, giving the order of phases.
        world->onYield = [&] {
            Video *v = Forms::find<Video>();
            Scanner *now = Forms::find<Scanner>();
            QString entry;
            if (v && v->isUnloading())
                entry = QStringLiteral("viewer fading, scanner %1: ")
                            .arg(now && !now->isUnloading() ? QStringLiteral("open") : QStringLiteral("closing"));
            else if (now && now->isUnloading())
                entry = QStringLiteral("scanner fading, viewer %1: ")
                            .arg(v ? QStringLiteral("loaded") : QStringLiteral("gone"));
            else
                entry = QStringLiteral("other: ");
            entry += linesOf(s).join(u'|');
            if (during.isEmpty() || during.last() != entry)
                during << entry;
        };
        s.Text1->setText(QStringLiteral("exit"));
        s.Text1_KeyPress(13);
        // Two phases: the viewer fades while the Scanner is still open, then the Scanner fades
        // after the viewer has gone. In both, the list already reads only "Closing ...".
        QCOMPARE(during, (QStringList{QStringLiteral("viewer fading, scanner open: Closing ..."),
                                      QStringLiteral("scanner fading, viewer gone: Closing ...")}));
        QVERIFY(!Forms::isLoaded<Video>());
        QVERIFY(!Forms::isLoaded<Scanner>());
        QCOMPARE(Forms::get<Variables>().FormVideo, QStringLiteral("Close"));
        QCOMPARE(Forms::get<Variables>().Scanner, QStringLiteral("Close"));
        QCOMPARE(linesOf(s), QStringList{QStringLiteral("Closing ...")});
        QCOMPARE(s.Started, QStringLiteral("False"));
    }

    void scannerReopenedIsNotReady()
    {
        Scanner &first = readyScanner();
        QCOMPARE(first.Started, QStringLiteral("True"));
        enter(first, QStringLiteral("exit"));
        QVERIFY(!Forms::isLoaded<Scanner>());
        Forms::show<Scanner>();
        Scanner &again = *Forms::find<Scanner>();
        // A reopened Scanner is a new instance, so it starts with the banner and Started "False".
        QVERIFY(&again != &first);
        QCOMPARE(again.Started, QStringLiteral("False"));
        QCOMPARE(linesOf(again),
                 (QStringList{QStringLiteral("Syrel Software Emulation. Version 1.0"),
                              QStringLiteral("Scanner System Interface. Type 'help' for help page ..."), QString()}));
        QCOMPARE(enter(again, QStringLiteral("virtual oriv")), echoed("virtual oriv", {NotReady, QString()}));
        QVERIFY(world->sleeps.isEmpty());
    }

    void scannerReopenedByOtherMeansIsNotReady()
    {
        Scanner &first = readyScanner();
        // Unloading directly, without the exit command, must also lose the ready state.
        Forms::unload<Scanner>();   // as the dock or the Debugger would
        Forms::show<Scanner>();
        Scanner &again = *Forms::find<Scanner>();
        QCOMPARE(again.Started, QStringLiteral("False"));
        QCOMPARE(enter(again, QStringLiteral("virtual talvia")), echoed("virtual talvia", {NotReady, QString()}));
        // first only serves to reach the ready state before the unload.
        Q_UNUSED(first);
    }

    // ---------------------------------------- virtualisation under interference
    //
    // A pause blocks the thread: on the real platform nothing runs during it,
    // and input typed meanwhile waits in the queue until the sequence next
    // processes events.  The test clock runs onSleep inside the pause, so a
    // handler called from there runs "during" the pause itself; the queued
    // variants post the events instead and let the next event-processing
    // point of the sequence handle them.  The sequence must cope with both.

    void lineTypedInsideAPauseRunsWithinTheSequence()
    {
        Scanner &s = readyScanner();
        // Typed synchronously inside the first pause, so help runs nested within the sequence and
        // its output lands between "Transfert" and "Scanner".
        world->onSleep = [&](int ms) {
            if (ms == 1500) {
                s.Text1->setText(QStringLiteral("help"));
                s.Text1_KeyPress(13);
            }
        };
        const QStringList out = enter(s, QStringLiteral("virtual talvia"));
        QCOMPARE(out,
                 echoed("virtual talvia", QStringList{QString(), QStringLiteral("Transfert talvia"), Prompt + "help"} +
                                              ::scannerHelp() +
                                              QStringList{QString(), QStringLiteral("Scanner talvia"),
                                                          QStringLiteral("Virtualisation ... "), QString()}));
        // The nested command takes no pauses of its own, and the sequence still takes all three.
        QCOMPARE(world->sleeps, (QVector<int>{1500, 1000, 2000}));
        QCOMPARE(s.Started, QStringLiteral("True"));
    }

    void lineQueuedDuringAPauseRunsAtTheNextEventPoint()
    {
        Scanner &s = readyScanner();
        // Posted inside the first pause, the keys wait in the queue. Their output appears after
        // "Scanner talvia" and before "Virtualisation", so the sequence processes events after
        // writing "Scanner" and before the 1000 pause.
        world->onSleep = [&](int ms) {
            if (ms == 1500)
                queueTyping(s.Text1, QStringLiteral("help"));
        };
        const QStringList out = enter(s, QStringLiteral("virtual talvia"));
        QCOMPARE(out, echoed("virtual talvia",
                             QStringList{QString(), QStringLiteral("Transfert talvia"),
                                         QStringLiteral("Scanner talvia"), Prompt + "help"} +
                                 ::scannerHelp() +
                                 QStringList{QString(), QStringLiteral("Virtualisation ... "), QString()}));
        QCOMPARE(world->sleeps, (QVector<int>{1500, 1000, 2000}));
    }

    void closingInsideAPauseEndsTheSequence_data()
    {
        // Each row closes the Scanner a different way: typed exit, direct unload, the dock icon or
        // the Debugger's close scanner. Each happens inside the pause of the given length.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("pause");
        QTest::newRow("exit typed") << "exit" << 1500;
        QTest::newRow("unload") << "unload" << 1500;
        QTest::newRow("unload, second pause") << "unload" << 1000;
        QTest::newRow("unload, last pause") << "unload" << 2000;
        QTest::newRow("dock icon") << "dock" << 1500;
        QTest::newRow("debugger") << "debugger" << 1500;
    }
    void closingInsideAPauseEndsTheSequence()
    {
        QFETCH(QString, how);
        QFETCH(int, pause);
        // The Debugger is opened only for the "debugger" row; d stays null otherwise and is used
        // only in that row's branch.
        Debugger *d = how == QLatin1String("debugger") ? &openDebugger() : nullptr;
        Scanner &s = readyScanner();
        QPointer<ListBox> list = s.List1;
        QStringList atClose;
        bool closed = false;
        world->onSleep = [&](int ms) {
            // The closed flag makes the close happen once, even if the sequence were to pause
            // again.
            if (ms != pause || closed)
                return;
            closed = true;
            if (how == QLatin1String("exit")) {
                s.Text1->setText(QStringLiteral("exit"));
                s.Text1_KeyPress(13);
            } else if (how == QLatin1String("unload")) {
                Forms::unload<Scanner>();
            } else if (how == QLatin1String("dock")) {
                Forms::get<Dock>().Image5_Click();
            } else {
                d->Text1->setText(QStringLiteral("close scanner"));
                d->Text1_KeyPress(13);
            }
            QVERIFY(!Forms::isLoaded<Scanner>());
            // Reads the list through the QPointer immediately after the close, to compare with
            // what it holds once everything has run.
            atClose = list->lines();
        };
        s.Text1->setText(QStringLiteral("virtual talvia"));
        s.Text1_KeyPress(13);
        QVERIFY(closed);
        QVERIFY(list);
        QVERIFY(!Forms::isLoaded<Scanner>());
        QCOMPARE(Forms::get<Variables>().Scanner, QStringLiteral("Close"));
        QVERIFY(samePicture(Forms::get<Dock>().Image5, Forms::get<Dock>().Image55));
        const QVector<int> all{1500, 1000, 2000};
        // The sequence stops after the pause in which the Scanner closed. For pause 1000,
        // all.indexOf gives 1, so the expected sleeps are {1500, 1000} and the 2000 pause never
        // starts.
        QCOMPARE(world->sleeps, all.mid(0, all.indexOf(pause) + 1));
        if (how == QLatin1String("exit"))
            QCOMPARE(atClose, QStringList{QStringLiteral("Closing ...")});
        if (d)
            QCOMPARE(linesOf(*d).mid(3),
                     echoed("close scanner", {setting("scanner"), QString(),
                                              QStringLiteral("Tentative de fermeture du Scanner"), QString()}));
        // Runs whatever was queued during the sequence, to show that nothing reloads the Scanner
        // or writes to its list afterwards.
        QCoreApplication::processEvents();
        QVERIFY(!Forms::isLoaded<Scanner>());
        // Nothing more is written once the console has gone.
        QCOMPARE(list->lines().mid(atClose.size()).join(u'|'), QString());
        QCOMPARE(list->lines(), atClose);
    }

    void closingQueuedDuringAPauseEndsTheSequence_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("pause");
        // Here the close is queued, not run inside the pause, so it takes effect at the sequence's
        // next event-processing point.
        QTest::newRow("exit typed, first pause") << "exit" << 1500;
        QTest::newRow("exit typed, last pause") << "exit" << 2000;
        QTest::newRow("dock icon, first pause") << "dock" << 1500;
        QTest::newRow("dock icon, second pause") << "dock" << 1000;
        QTest::newRow("dock icon, last pause") << "dock" << 2000;
    }
    void closingQueuedDuringAPauseEndsTheSequence()
    {
        QFETCH(QString, how);
        QFETCH(int, pause);
        Scanner &s = readyScanner();
        QPointer<ListBox> list = s.List1;
        QStringList atClose;
        bool queued = false;
        world->onSleep = [&](int ms) {
            if (ms != pause || queued)
                return;
            queued = true;
            if (how == QLatin1String("exit")) {
                queueTyping(s.Text1, QStringLiteral("exit"));
                // The zero-time timer is posted after the key events, so it reads the list once
                // the queued exit has run.
                QTimer::singleShot(0, qApp, [&] {
                    // Runs after the typed line, in the same event processing.
                    if (list)
                        atClose = list->lines();
                });
            } else {
                // The dock click itself runs from a zero-time timer, at the sequence's next event
                // point, and reads the list straight after.
                QTimer::singleShot(0, qApp, [&] {
                    Forms::get<Dock>().Image5_Click();
                    if (list)
                        atClose = list->lines();
                });
            }
        };
        s.Text1->setText(QStringLiteral("virtual oriv"));
        s.Text1_KeyPress(13);
        QVERIFY(queued);
        QVERIFY(list);
        QVERIFY(!Forms::isLoaded<Scanner>());
        // A non-empty atClose shows that the queued action really ran before the sequence
        // returned.
        QVERIFY(!atClose.isEmpty());
        QCOMPARE(list->lines().mid(atClose.size()).join(u'|'), QString());
        QCOMPARE(list->lines(), atClose);
        if (how == QLatin1String("exit"))
            QCOMPARE(atClose, QStringList{QStringLiteral("Closing ...")});
        const QVector<int> all{1500, 1000, 2000};
        // A close queued in a pause ends the sequence before any later pause. For example, a close
        // queued during 1500 leaves sleeps at {1500}.
        QCOMPARE(world->sleeps, all.mid(0, all.indexOf(pause) + 1));
        QCOMPARE(Forms::get<Variables>().Scanner, QStringLiteral("Close"));
    }

    void shutdownInsideAPauseEndsEverything()
    {
        // The Desktop brings up the dock, whose exit icon Image9 is used below to shut everything
        // down.
        Forms::show<Desktop>();
        QVERIFY(Forms::isLoaded<Variables>());
        Scanner &s = readyScanner();
        QVERIFY(Forms::isLoaded<Video>());
        QPointer<ListBox> list = s.List1;
        QStringList atShutdown;
        bool done = false;
        world->onSleep = [&](int ms) {
            if (ms != 1500 || done)
                return;
            done = true;
            // Shutting down from inside the first pause unloads every form while the sequence is
            // still on the stack.
            Forms::get<Dock>().Image9_Click();
            atShutdown = list->lines();
        };
        s.Text1->setText(QStringLiteral("virtual bramen"));
        s.Text1_KeyPress(13);
        QVERIFY(done);
        // Exactly one unload-all, and no form left loaded.
        QCOMPARE(world->allUnloaded, 1);
        QCOMPARE(Forms::loadedCount(), 0);
        QVERIFY(Forms::loaded().empty());
        QVERIFY(!Forms::isLoaded<Scanner>());
        QVERIFY(list);
        // The last line before shutdown is the one written before the first pause. No later pause
        // follows, since sleeps stays {1500}.
        QCOMPARE(atShutdown.last(), QStringLiteral("Transfert bramen"));
        QCOMPARE(world->sleeps, QVector<int>{1500});
        // Processing the queued events must not start a second shutdown or bring any form back.
        QCoreApplication::processEvents();
        QCOMPARE(Forms::loadedCount(), 0);
        QCOMPARE(world->allUnloaded, 1);
        QVERIFY(!Forms::isLoaded<Scanner>());
        // Nothing more is written once the console has gone.
        QCOMPARE(list->lines().mid(atShutdown.size()).join(u'|'), QString());
        QCOMPARE(list->lines(), atShutdown);
    }

    void shutdownQueuedDuringAPauseEndsEverything()
    {
        Forms::show<Desktop>();
        Scanner &s = readyScanner();
        QPointer<ListBox> list = s.List1;
        bool queued = false;
        world->onSleep = [&](int ms) {
            if (ms != 1000 || queued)
                return;
            queued = true;
            // Posted during the second pause, the exit runs at the next event point.
            // "Virtualisation ... " is written by then, and the 2000 pause never starts.
            QTimer::singleShot(0, qApp, [] { Forms::get<Dock>().Image9_Click(); });
        };
        s.Text1->setText(QStringLiteral("virtual oriv"));
        s.Text1_KeyPress(13);
        QVERIFY(queued);
        QCOMPARE(world->allUnloaded, 1);
        QCOMPARE(Forms::loadedCount(), 0);
        QVERIFY(list);
        QCOMPARE(list->lines().last(), QStringLiteral("Virtualisation ... "));
        QCOMPARE(world->sleeps, (QVector<int>{1500, 1000}));
    }
};

// QTEST_MAIN builds the application and runs each private slot, with init and cleanup around each.
// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
