// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// The two consoles: their banners, load and unload steps, designs, the
// input line with its echo and recall, the timer that keeps the newest line
// in view, and lines no one would type on purpose.

#include "console/debugger.h"
#include "console/scanner.h"
#include "dock/dock.h"
#include "common/variables.h"
#include "support.h"
#include "tooltable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <numeric>

using namespace platform;

namespace {

// Checks the Debugger and Scanner console windows through Qt Test: the banner each writes on load,
// the order of their load and unload steps, their layout and colours, the input line with its echo
// and Up/Down recall, the timer that selects the newest list line, and unusual input. The helpers
// at the top hide what differs between the two consoles, so most tests run once per console
// through the bothConsoles data rows. Each test gets a fresh TestWorld from init, and the tests
// read back the window calls it records, such as the alpha values of a fade or each SetWindowPos.
// Keys reach the input line as a keyboard would send them; some tests call Timer1_Timer directly,
// others wait on the real event loop.
const QString FirstBannerLine = QStringLiteral("Syrel Software Emulation. Version 1.0");

QStringList bannerOf(const QString &console)
{
    // The banner is always three lines: the shared first line, one line that depends on the
    // console, and an empty line. Its last index is therefore 2, which is what the timer tests
    // expect right after load.
    return {FirstBannerLine,
            console == QLatin1String("Debugger")
                ? QStringLiteral("Debugger System Command Line Interface. Type 'help' for help page ...")
                : QStringLiteral("Scanner System Interface. Type 'help' for help page ..."),
            QString()};
}

// What differs between the two consoles, as the tests need it.
ConsoleWindow &showConsole(const QString &console)
{
    // Shows the console and then looks it up again, so the reference is the live instance. Calling
    // it on an open console hands back the same object, which showingAnOpenConsoleAddsNothing
    // relies on.
    if (console == QLatin1String("Debugger")) {
        Forms::show<Debugger>();
        return *Forms::find<Debugger>();
    }
    Forms::show<Scanner>();
    return *Forms::find<Scanner>();
}

// Unlike showConsole this loads nothing, so a null result means the console is closed.
ConsoleWindow *findConsole(const QString &console)
{
    if (console == QLatin1String("Debugger"))
        return Forms::find<Debugger>();
    return Forms::find<Scanner>();
}

void unloadConsole(const QString &console)
{
    if (console == QLatin1String("Debugger"))
        Forms::unload<Debugger>();
    else
        Forms::unload<Scanner>();
}

// Returns a reference into Variables, so a test reads the value as it stands at that moment, even
// after the console has gone.
QString &variableOf(const QString &console)
{
    Variables &v = Forms::get<Variables>();
    return console == QLatin1String("Debugger") ? v.FormDebugger : v.Scanner;
}

// The image the console's dock icon currently uses. litOf and normalOf give the two pictures it is
// compared against through shows.
Image *iconOf(const QString &console)
{
    Dock &d = Forms::get<Dock>();
    return console == QLatin1String("Debugger") ? d.Image4 : d.Image5;
}
Image *litOf(const QString &console)
{
    Dock &d = Forms::get<Dock>();
    return console == QLatin1String("Debugger") ? d.Image4H : d.Image5H;
}
Image *normalOf(const QString &console)
{
    Dock &d = Forms::get<Dock>();
    return console == QLatin1String("Debugger") ? d.Image44 : d.Image55;
}

// Types a text key by key, as a keyboard would, letters outside ASCII included.
void type(QWidget *w, const QString &text)
{
    // Each character becomes its own press and release, as a keyboard would send it, so the input
    // line's key handling runs for every letter.
    for (QChar ch : text) {
        if (ch.unicode() < 0x80) {
            // QTest::keyClick takes a single char, so only ASCII can go this way.
            QTest::keyClick(w, char(ch.unicode()));
        } else {
            // Outside ASCII there is no key code to send, so the event carries Key_unknown and the
            // character travels in the event text alone.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
}

// Types the line and presses Return, the same path a user takes to submit a command.
void enter(ConsoleWindow &c, const QString &typed)
{
    type(c.Text1, typed);
    QTest::keyClick(c.Text1, Qt::Key_Return);
}

// The order in which Tab visits the given controls of a window.
QList<QWidget *> tabOrder(QWidget *window, const QList<QWidget *> &controls)
{
    QList<QWidget *> out;
    // Walks the focus chain from the window until it comes back round or reaches null, and keeps
    // only the listed controls. The result is their Tab order, whatever other widgets sit between
    // them.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (controls.contains(w))
            out << w;
    return out;
}

// The alpha steps a fade is expected to record: 255, 250, and so on down to 5 and 0 in steps of 5,
// which is 52 values, then one more 0, for 53 in all.
QVector<int> fadeOut()
{
    QVector<int> out;
    for (int a = 255; a >= 0; a -= 5)
        out << a;
    out << 0;
    return out;
}

// A window layer that also reports each SetWindowPos before carrying it out.
class WatchingUser32 : public RecordingUser32 {
public:
    // Set by a test to note the state of the world at each positioning call.
    std::function<void(HWND)> onPos;
    std::int32_t SetWindowPos(HWND w, std::intptr_t after, int x, int y, int cx, int cy, std::uint32_t flags) override
    {
        // Runs before the call is passed on, so the callback sees the state just before the window
        // is moved or made topmost.
        if (onPos)
            onPos(w);
        return RecordingUser32::SetWindowPos(w, after, x, y, cx, cy, flags);
    }
};

// Installs a window layer for the lifetime of the object and puts the given one back when it is
// destroyed. The tests pass the world's recorder as the one to restore, and because the swap is a
// local, it is back in place before cleanup resets the world.
struct User32Swap {
    User32Swap(User32 *in, User32 *back) : m_back(back) { setUser32(in); }
    ~User32Swap() { setUser32(m_back); }
    User32 *m_back;
};

}   // namespace

class TestConsole : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;

    // Two data rows, named after the consoles, that the _data slots share.
    void bothConsoles()
    {
        QTest::addColumn<QString>("console");
        QTest::newRow("Debugger") << QStringLiteral("Debugger");
        QTest::newRow("Scanner") << QStringLiteral("Scanner");
    }

private slots:
    // Qt Test calls init and cleanup around every test function and every data row, so no state
    // carries from one row to the next.
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    // ------------------------------------------------------------ load

    void loadWritesTheBannerAndTheTimerSelectsItsLastLine_data() { bothConsoles(); }
    void loadWritesTheBannerAndTheTimerSelectsItsLastLine()
    {
        QFETCH(QString, console);
        ConsoleWindow &c = showConsole(console);
        // Load writes exactly the banner and leaves both the input line and the last command
        // empty.
        QCOMPARE(c.List1->lines(), bannerOf(console));
        QCOMPARE(c.Text1->Text(), QString());
        QCOMPARE(c.CommandeText, QString());
        QCOMPARE(c.Timer1->Interval(), 100);
        QVERIFY(c.Timer1->Enabled());
        // Calling the slot directly stands in for one tick, with no wait on the event loop.
        c.Timer1_Timer();
        QCOMPARE(c.List1->ListIndex(), 2);
        QCOMPARE(variableOf(console), QStringLiteral("Open"));
        QVERIFY(shows(iconOf(console), litOf(console)));
        QVERIFY(isTopmost(c.hWnd()));
        QVERIFY(c.window()->isVisible());
        // Opacity stays at 1.0 and no alpha calls are recorded, so a console appears at once; only
        // closing fades.
        QCOMPARE(c.window()->windowOpacity(), 1.0);   // no fade in
        QVERIFY(world->user32.alphas(c.hWnd()).isEmpty());
    }

    void timerReplacesAnyOtherSelection()
    {
        ConsoleWindow &c = showConsole(QStringLiteral("Debugger"));
        // Whatever the selection was before, one tick moves it to the last line.
        c.List1->setListIndex(0);
        c.Timer1_Timer();
        QCOMPARE(c.List1->ListIndex(), 2);
        // With a fourth line added the last index becomes 3. On an empty list it is -1, that is,
        // no selection.
        c.List1->AddItem(QStringLiteral("one more"));
        c.Timer1_Timer();
        QCOMPARE(c.List1->ListIndex(), 3);
        c.List1->Clear();
        c.Timer1_Timer();
        QCOMPARE(c.List1->ListIndex(), -1);
    }

    // On its own clock: an idle console's timer rests once the newest line
    // is selected, and wakes for a line written or another selection.
    void anIdleConsoleRestsUntilTheListChanges()
    {
        ConsoleWindow &c = showConsole(QStringLiteral("Scanner"));
        int ticks = 0;
        // Counts real ticks, so the test can tell a resting timer from one that keeps firing.
        connect(c.Timer1, &Timer::tick, this, [&] { ++ticks; });
        QTRY_VERIFY_WITH_TIMEOUT(c.Timer1->resting(), 5000);
        QCOMPARE(c.List1->ListIndex(), 2);
        ticks = 0;
        // A second with no ticks while Enabled still reports true shows that resting is not the
        // same as being disabled.
        QTest::qWait(1000);
        QCOMPARE(ticks, 0);
        QVERIFY(c.Timer1->Enabled());
        c.List1->AddItem(QStringLiteral("written later"));
        QTRY_COMPARE_WITH_TIMEOUT(c.List1->ListIndex(), 3, 5000);
        // Moving the selection by hand also wakes the timer, which puts it back on the newest line
        // and then rests again.
        c.List1->setListIndex(0);
        QTRY_COMPARE_WITH_TIMEOUT(c.List1->ListIndex(), 3, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(c.Timer1->resting(), 5000);
    }

    void debuggerLoadsVariableIconBannerThenTopmost()
    {
        Variables &v = Forms::get<Variables>();   // the dock is loaded by the icon step
        WatchingUser32 watch;
        User32Swap swap(&watch, &world->user32);
        QStringList seen;
        // Records, at each SetWindowPos, which window is being positioned, the variable, the
        // console's line count and whether its icon is lit.
        watch.onPos = [&](HWND w) {
            Debugger *d = Forms::find<Debugger>();
            Dock *dock = Forms::find<Dock>();
            const QString who = dock && w == dock->hWnd() ? QStringLiteral("dock")
                                : d && w == d->hWnd()     ? QStringLiteral("debugger")
                                                          : QStringLiteral("other");
            seen << QStringLiteral("%1: %2, %3 lines, icon %4")
                        .arg(who, v.FormDebugger)
                        .arg(d ? d->List1->ListCount() : -1)
                        .arg(dock && shows(dock->Image4, dock->Image4H) ? "lit" : "normal");
        };
        Forms::show<Debugger>();
        // Two positioning calls in this order: first the dock, with the variable already Open, no
        // lines and the icon still normal; then the debugger, with the icon lit and the banner's
        // three lines written. So the steps are variable, icon, banner, then topmost.
        QCOMPARE(seen, (QStringList{"dock: Open, 0 lines, icon normal", "debugger: Open, 3 lines, icon lit"}));
    }

    void scannerLoadsFlagVariableIconTopmostThenBanner()
    {
        Variables &v = Forms::get<Variables>();
        WatchingUser32 watch;
        User32Swap swap(&watch, &world->user32);
        QStringList seen;
        watch.onPos = [&](HWND w) {
            Scanner *s = Forms::find<Scanner>();
            Dock *dock = Forms::find<Dock>();
            const QString who = dock && w == dock->hWnd() ? QStringLiteral("dock")
                                : s && w == s->hWnd()     ? QStringLiteral("scanner")
                                                          : QStringLiteral("other");
            // Records the same state as the debugger test, and adds the Started value of the
            // Scanner object.
            seen << QStringLiteral("%1: started %2, %3, %4 lines, icon %5")
                        .arg(who, s ? s->Started : QStringLiteral("?"), v.Scanner)
                        .arg(s ? s->List1->ListCount() : -1)
                        .arg(dock && shows(dock->Image5, dock->Image5H) ? "lit" : "normal");
        };
        Forms::show<Scanner>();
        // At both positioning calls the scanner has no lines yet, while the icon is lit by the
        // second one. Started reads False from the start, and the banner is checked separately
        // afterwards because it is only written after the window is made topmost.
        QCOMPARE(seen, (QStringList{"dock: started False, Open, 0 lines, icon normal",
                                    "scanner: started False, Open, 0 lines, icon lit"}));
        QCOMPARE(Forms::find<Scanner>()->List1->lines(), bannerOf(QStringLiteral("Scanner")));
    }

    // ---------------------------------------------------------- unload

    void debuggerUnlightsItsIconAfterTheFade()
    {
        Debugger &d = static_cast<Debugger &>(showConsole(QStringLiteral("Debugger")));
        Dock &dock = Forms::get<Dock>();
        QStringList during;
        // Takes a snapshot at the first yield only, that is, while the fade is still running.
        world->onYield = [&] {
            if (during.isEmpty())
                during << QStringLiteral("%1, icon %2")
                              .arg(Forms::get<Variables>().FormDebugger,
                                   shows(dock.Image4, dock.Image4H) ? "lit" : "not lit");
        };
        Forms::unload<Debugger>();
        // During the debugger's fade the variable already reads Close, but the icon is still lit;
        // it goes back to normal only once the fade is over.
        QCOMPARE(during, QStringList{"Close, icon lit"});
        QVERIFY(shows(dock.Image4, dock.Image44));
        QCOMPARE(world->user32.alphas(d.hWnd()), fadeOut());
        QVERIFY(!Forms::isLoaded<Debugger>());
    }

    void scannerUnlightsItsIconBeforeTheFade()
    {
        Scanner &s = static_cast<Scanner &>(showConsole(QStringLiteral("Scanner")));
        Dock &dock = Forms::get<Dock>();
        QStringList during;
        // Same snapshot as for the debugger, but this one checks whether the icon is already
        // normal.
        world->onYield = [&] {
            if (during.isEmpty())
                during << QStringLiteral("%1, icon %2")
                              .arg(Forms::get<Variables>().Scanner,
                                   shows(dock.Image5, dock.Image55) ? "normal" : "not normal");
        };
        Forms::unload<Scanner>();
        // The scanner puts its icon back to normal before fading, the opposite order to the
        // debugger.
        QCOMPARE(during, QStringList{"Close, icon normal"});
        QVERIFY(shows(dock.Image5, dock.Image55));
        QCOMPARE(world->user32.alphas(s.hWnd()), fadeOut());
        QVERIFY(!Forms::isLoaded<Scanner>());
    }

    // Eight rows: each console closed in each of four ways.
    void everyCloseLeavesTheVariableClosedAndTheIconNormal_data()
    {
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("route");
        for (const char *c : {"Debugger", "Scanner"})
            for (const char *r : {"unload", "close box", "exit typed", "dock icon"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(c, r)))
                    << QString::fromLatin1(c) << QString::fromLatin1(r);
    }
    void everyCloseLeavesTheVariableClosedAndTheIconNormal()
    {
        QFETCH(QString, console);
        QFETCH(QString, route);
        ConsoleWindow &c = showConsole(console);
        // The marker stays in place until the first yield replaces it with the input text. If no
        // fade ever yields, the final comparison fails against the marker, so the check also
        // proves that a fade took place.
        QString inputDuringFade = QStringLiteral("(no fade)");
        world->onYield = [&] {
            if (inputDuringFade == QLatin1String("(no fade)"))
                inputDuringFade = c.Text1->Text();
        };
        if (route == QLatin1String("unload")) {
            unloadConsole(console);
        } else if (route == QLatin1String("close box")) {
            c.window()->close();
            // close() only posts the work, so the queued events must run before the console is
            // gone.
            QCoreApplication::processEvents();
        } else if (route == QLatin1String("exit typed")) {
            type(c.Text1, QStringLiteral("exit"));
            // Only the press is sent, because Return on exit destroys the window before any
            // release could reach it.
            QTest::keyPress(c.Text1, Qt::Key_Return);   // the window is gone before the key is released
            QCOMPARE(c.CommandeText, QStringLiteral("exit"));
        } else {
            Dock &dock = Forms::get<Dock>();
            // Clicking the dock icon of an open console closes it.
            if (console == QLatin1String("Debugger"))
                dock.Image4_Click();
            else
                dock.Image5_Click();
        }
        // Each of the four ways must end in the same state: console unloaded, variable Close, icon
        // normal, one full fade recorded, and an empty input line during the fade.
        QVERIFY(!findConsole(console));
        QCOMPARE(variableOf(console), QStringLiteral("Close"));
        QVERIFY(shows(iconOf(console), normalOf(console)));
        QCOMPARE(world->user32.alphas(c.hWnd()), fadeOut());
        QCOMPARE(inputDuringFade, QString());   // the input line is empty while the window goes
    }

    // ---------------------------------------------------------- design

    void debuggerDesign()
    {
        ConsoleWindow &c = showConsole(QStringLiteral("Debugger"));
        QCOMPARE(c.Caption(), QStringLiteral("Debugger"));
        // The list and the input line share the window's full width, with a small gap between
        // them.
        QCOMPARE(c.window()->size(), QSize(517, 454));
        QCOMPARE(c.List1->geometry(), QRect(0, 0, 517, 431));
        QCOMPARE(c.Text1->geometry(), QRect(0, 435, 517, 19));
        // In the debugger the input line comes before the list in Tab order; the scanner has the
        // reverse.
        QCOMPARE(tabOrder(c.window(), {c.Text1, c.List1}), (QList<QWidget *>{c.Text1, c.List1}));
    }

    void debuggerOpensCentredOnTheScreen()
    {
        // The whole window, title bar and frame included, sits in the middle of the 1024 x 768 screen.
        ConsoleWindow &c = showConsole(QStringLiteral("Debugger"));
        // offCentre returns an empty string when the window is centred and a description of the
        // offset otherwise, which becomes the failure message.
        const QString off = offCentre(c.window(), QSize(1024, 768));
        QVERIFY2(off.isEmpty(), qPrintable(off));
    }

    void scannerDesign()
    {
        ConsoleWindow &c = showConsole(QStringLiteral("Scanner"));
        // The scanner's caption is a single space, not empty.
        QCOMPARE(c.Caption(), QStringLiteral(" "));
        QCOMPARE(c.window()->size(), QSize(475, 475));
        QCOMPARE(c.List1->geometry(), QRect(0, 0, 475, 453));
        QCOMPARE(c.Text1->geometry(), QRect(0, 456, 475, 19));
        QCOMPARE(tabOrder(c.window(), {c.Text1, c.List1}), (QList<QWidget *>{c.List1, c.Text1}));
    }

    void sharedDesign_data() { bothConsoles(); }
    void sharedDesign()
    {
        QFETCH(QString, console);
        ConsoleWindow &c = showConsole(console);
        QWidget *w = c.window();
        QVERIFY(w->windowFlags() & Qt::Tool);
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Equal minimum and maximum sizes are what make the window fixed in size.
        QCOMPARE(w->minimumSize(), w->maximumSize());   // not resizable
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::white));

        QCOMPARE(c.List1->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(c.List1->palette().color(QPalette::Text), QColor(Qt::white));
        QCOMPARE(c.List1->font().family(), QStringLiteral("Lucida Console"));
        QCOMPARE(c.List1->font().pointSizeF(), 8.25);
        QVERIFY(!c.List1->font().bold());
        // The list is disabled and takes no focus, so keys always reach the input line.
        QVERIFY(!c.List1->isEnabled());
        QCOMPARE(c.List1->focusPolicy(), Qt::NoFocus);

        QCOMPARE(c.Text1->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(c.Text1->palette().color(QPalette::Text), QColor(0, 255, 0));
        QCOMPARE(c.Text1->font().family(), QStringLiteral("Verdana"));
        QCOMPARE(c.Text1->font().pointSizeF(), 8.25);
        QVERIFY(!c.Text1->font().bold());
        QVERIFY(c.Text1->isEnabled());
        // Focus starts on the input line, so typing works as soon as the console opens.
        QCOMPARE(w->focusWidget(), c.Text1);
    }

    // A full list shows its scroll bar dark on the black console, disabled
    // like the list, never in the light system grey.
    void aFullListScrollsInTheConsolesColours_data() { bothConsoles(); }
    void aFullListScrollsInTheConsolesColours()
    {
        QFETCH(QString, console);
        ConsoleWindow &c = showConsole(console);
        // Sixty lines on top of the banner, 63 in all, are more than the list's height can show,
        // so the scroll bar appears.
        for (int i = 0; i < 60; ++i)
            c.List1->AddItem(QStringLiteral("line %1").arg(i));
        QScrollBar *bar = c.List1->verticalScrollBar();
        // Waits until layout has shown the bar before grabbing it.
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(!bar->isEnabled());
        const QImage shot = bar->grab().toImage();
        const QRect area = shot.rect();
        QList<int> greys;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                greys << qGray(shot.pixel(x, y));
        // The pixels are sorted so the 95th percentile can be read by index. For 1000 pixels the
        // index is 1000 * 95 / 100 = 950, so the lightest 5 per cent, such as arrow glyphs, are
        // left out.
        std::sort(greys.begin(), greys.end());
        const double mean = std::accumulate(greys.begin(), greys.end(), 0.0) / greys.size();
        const int lightest = greys.at(greys.size() * 95 / 100);   // arrow glyphs aside
        QVERIFY2(mean < 64, qPrintable(QStringLiteral("mean grey %1").arg(mean)));
        QVERIFY2(lightest < 96, qPrintable(QStringLiteral("95th percentile grey %1").arg(lightest)));
    }

    // ----------------------------------------------------------- input

    void enterEchoesTheLineAsTyped_data()
    {
        // Four rows per console cover case, blanks at both ends, the word help and accented
        // letters. Each must come back unchanged.
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("typed");
        for (const char *c : {"Debugger", "Scanner"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, capitals").arg(c))) << c << "HeLLo World";
            QTest::newRow(qPrintable(QStringLiteral("%1, blanks around").arg(c))) << c << "   spaced out   ";
            QTest::newRow(qPrintable(QStringLiteral("%1, Help").arg(c))) << c << "Help";
            QTest::newRow(qPrintable(QStringLiteral("%1, accents").arg(c))) << c << QStringLiteral("démarré à l'été");
        }
    }
    void enterEchoesTheLineAsTyped()
    {
        QFETCH(QString, console);
        QFETCH(QString, typed);
        ConsoleWindow &c = showConsole(console);
        type(c.Text1, typed);
        QCOMPARE(c.Text1->Text(), typed);
        // Typing alone writes nothing to the list; only Return does.
        QCOMPARE(c.List1->lines(), bannerOf(console));
        QTest::keyClick(c.Text1, Qt::Key_Return);
        const QStringList lines = c.List1->lines();
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines.mid(0, 3), bannerOf(console));
        // The echo is the prompt text plus the line exactly as typed, keeping its case and
        // surrounding blanks.
        QCOMPARE(lines.at(3), QStringLiteral("Commande > ") + typed);
        QCOMPARE(c.CommandeText, typed);
        QCOMPARE(c.Text1->Text(), QString());
    }

    void keypadEnterEchoesToo()
    {
        ConsoleWindow &c = showConsole(QStringLiteral("Debugger"));
        QTest::keyClicks(c.Text1, QStringLiteral("abc"));
        // The keypad Enter key is handled the same way as Return.
        QTest::keyClick(c.Text1, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(c.List1->List(3), QStringLiteral("Commande > abc"));
        QCOMPARE(c.Text1->Text(), QString());
    }

    void emptyEnterEchoesThePromptAlone_data() { bothConsoles(); }
    void emptyEnterEchoesThePromptAlone()
    {
        QFETCH(QString, console);
        ConsoleWindow &c = showConsole(console);
        // A stale value proves that an empty Return overwrites CommandeText with an empty string
        // rather than leaving it as it was.
        c.CommandeText = QStringLiteral("stale");
        QTest::keyClick(c.Text1, Qt::Key_Return);
        QCOMPARE(c.List1->List(3), QStringLiteral("Commande > "));
        QCOMPARE(c.CommandeText, QString());
        QCOMPARE(c.Text1->Text(), QString());
        // Only the debugger is held to exactly one empty line after the prompt; for the scanner
        // just the echo is checked.
        if (console == QLatin1String("Debugger"))
            QCOMPARE(c.List1->lines(), (bannerOf(console) + QStringList{"Commande > ", ""}));
    }

    void otherKeysOnlyEditTheInputLine_data() { bothConsoles(); }
    void otherKeysOnlyEditTheInputLine()
    {
        QFETCH(QString, console);
        ConsoleWindow &c = showConsole(console);
        // Trace: abcd, Backspace gives abc, Home then Delete gives bc, End then Left puts the
        // cursor between b and c, and X gives bXc. Escape, Up and Down change nothing.
        QTest::keyClicks(c.Text1, QStringLiteral("abcd"));
        QTest::keyClick(c.Text1, Qt::Key_Backspace);
        QTest::keyClick(c.Text1, Qt::Key_Home);
        QTest::keyClick(c.Text1, Qt::Key_Delete);
        QTest::keyClick(c.Text1, Qt::Key_End);
        QTest::keyClick(c.Text1, Qt::Key_Left);
        QTest::keyClicks(c.Text1, QStringLiteral("X"));
        QTest::keyClick(c.Text1, Qt::Key_Escape);
        QTest::keyClick(c.Text1, Qt::Key_Up);   // nothing entered yet: nothing to recall
        QTest::keyClick(c.Text1, Qt::Key_Down);
        QCOMPARE(c.Text1->Text(), QStringLiteral("bXc"));
        QCOMPARE(c.List1->lines(), bannerOf(console));
        QCOMPARE(c.CommandeText, QString());
    }

    void upAndDownRecallEarlierLines_data() { bothConsoles(); }
    void upAndDownRecallEarlierLines()
    {
        QFETCH(QString, console);
        ConsoleWindow &c = showConsole(console);
        enter(c, QStringLiteral("first line"));
        enter(c, QStringLiteral("Second"));
        // Up walks from the newest entered line back to the oldest and stops there.
        QTest::keyClick(c.Text1, Qt::Key_Up);
        QCOMPARE(c.Text1->Text(), QStringLiteral("Second"));
        QTest::keyClick(c.Text1, Qt::Key_Up);
        QCOMPARE(c.Text1->Text(), QStringLiteral("first line"));
        QTest::keyClick(c.Text1, Qt::Key_Up);   // the oldest stays
        QCOMPARE(c.Text1->Text(), QStringLiteral("first line"));
        QTest::keyClick(c.Text1, Qt::Key_Down);
        QCOMPARE(c.Text1->Text(), QStringLiteral("Second"));
        // One Down past the newest clears the line. From that empty line, two presses of Up reach
        // the older entry, first line.
        QTest::keyClick(c.Text1, Qt::Key_Down);   // past the newest: an empty line
        QCOMPARE(c.Text1->Text(), QString());

        // A recalled line is entered like a typed one.
        QTest::keyClick(c.Text1, Qt::Key_Up);
        QTest::keyClick(c.Text1, Qt::Key_Up);
        const int before = c.List1->ListCount();
        QTest::keyClick(c.Text1, Qt::Key_Return);
        QCOMPARE(c.List1->List(before), QStringLiteral("Commande > first line"));
        QCOMPARE(c.CommandeText, QStringLiteral("first line"));
        // A recalled line that is entered again joins the history once more, so duplicates are
        // kept in order of entry.
        QCOMPARE(c.history(), (QStringList{"first line", "Second", "first line"}));

        // History belongs to the instance: a reopened console is a new object with no history, so
        // Up has nothing to recall.
        unloadConsole(console);
        ConsoleWindow &again = showConsole(console);
        QVERIFY(&again != &c);
        QVERIFY(again.history().isEmpty());
        QTest::keyClick(again.Text1, Qt::Key_Up);
        QCOMPARE(again.Text1->Text(), QString());
    }

    // ---------------------------------------------------- show, reopen

    void showingAnOpenConsoleAddsNothing_data() { bothConsoles(); }
    void showingAnOpenConsoleAddsNothing()
    {
        QFETCH(QString, console);
        ConsoleWindow &c = showConsole(console);
        enter(c, QStringLiteral("something"));
        const QStringList before = c.List1->lines();
        // The recorder is cleared first, so only calls made by the second show are looked at; the
        // call that the load step records must not show up among them.
        world->user32.clear();
        ConsoleWindow &same = showConsole(console);
        // Showing an open console returns the same object and keeps its list and last command.
        QCOMPARE(&same, &c);
        QCOMPARE(c.List1->lines(), before);
        QCOMPARE(c.CommandeText, QStringLiteral("something"));
        QVERIFY(!world->user32.calls.contains(QStringLiteral("pos -1 0x53")));   // no load step again
    }

    void aReopenedConsoleIsFresh_data() { bothConsoles(); }
    void aReopenedConsoleIsFresh()
    {
        QFETCH(QString, console);
        ConsoleWindow &c = showConsole(console);
        enter(c, QStringLiteral("something"));
        QTest::keyClicks(c.Text1, QStringLiteral("half typed"));
        // Only the scanner has Started; setting it to True checks that reopening starts over at
        // False.
        if (auto *s = dynamic_cast<Scanner *>(&c))
            s->Started = QStringLiteral("True");
        unloadConsole(console);

        // Nothing survives an unload: not the echo, not the half-typed text, not the last command,
        // not Started.
        ConsoleWindow &again = showConsole(console);
        QVERIFY(&again != &c);
        QCOMPARE(again.List1->lines(), bannerOf(console));
        QCOMPARE(again.Text1->Text(), QString());
        QCOMPARE(again.CommandeText, QString());
        QCOMPARE(variableOf(console), QStringLiteral("Open"));
        QVERIFY(shows(iconOf(console), litOf(console)));
        if (console == QLatin1String("Scanner"))
            QCOMPARE(static_cast<Scanner &>(again).Started, QStringLiteral("False"));
    }

    // ------------------------------------------------------- bad input

    // A line holds what a single line can: typed, set or pasted, a line
    // break or a tab is a space, other control characters are left out
    // (NUL too, keeping what follows it).
    void oddLinesAreEchoedAsTyped_data()
    {
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("pasted");
        // 1 << 20 is 1,048,576 characters, and such a line must be echoed whole.
        const QString huge(1 << 20, u'x');
        // The letter a, a tab, b, five control characters, then c. The tab becomes a space and the
        // rest are dropped, which leaves "a bc".
        const QString control =
            QStringLiteral("a\tb") + QChar(1) + QChar(0x1b) + QChar(0x7f) + QChar(0x0c) + QChar(0x9b) + u'c';
        // CRLF, a lone LF, a lone CR and U+2028 each become a single space, and the trailing CRLF
        // leaves a trailing space, which gives "help start x y z ".
        const QString lines = QStringLiteral("help\r\nstart\nx\ry") + QChar(0x2028) + QStringLiteral("z\r\n");
        const QString nul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
        // Three characters, a surrogate pair and four more, nine UTF-16 units in all. The pair
        // must be kept whole.
        const QString astral = QStringLiteral("go ") + QString::fromUcs4(U"\U0001F680") + QStringLiteral(" now");
        const QString invalid = QString::fromUtf8("\xff\xfe load \xc3( viewer");
        for (const char *c : {"Debugger", "Scanner"}) {
            QTest::addRow("%s, one megabyte", c) << c << huge << huge << false;
            QTest::addRow("%s, control characters", c) << c << control << QStringLiteral("a bc") << false;
            QTest::addRow("%s, control characters pasted", c) << c << control << QStringLiteral("a bc") << true;
            QTest::addRow("%s, lines pasted", c) << c << lines << QStringLiteral("help start x y z ") << true;
            QTest::addRow("%s, NUL pasted", c) << c << nul << QStringLiteral("abcd") << true;
            QTest::addRow("%s, outside the BMP", c) << c << astral << astral << false;
            QTest::addRow("%s, replacement characters", c) << c << invalid << invalid << false;
        }
    }
    void oddLinesAreEchoedAsTyped()
    {
        QFETCH(QString, console);
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QFETCH(bool, pasted);
        // Checks that the rows are built as intended before testing the console with them: the
        // pair really counts as two units, and fromUtf8 really turned the invalid bytes into
        // replacement characters.
        if (typed.startsWith(QStringLiteral("go ")))
            QCOMPARE(typed.size(), 9);   // a surrogate pair
        if (typed.contains(QLatin1String("viewer")))
            QVERIFY(typed.contains(QChar(0xFFFD)));
        ConsoleWindow &c = showConsole(console);
        if (pasted) {
            // Pasting between brackets shows that the cleaning applies only to the pasted text and
            // that the cursor ends right after it.
            c.Text1->setText(QStringLiteral("[]"));
            c.Text1->setCursorPosition(1);
            QGuiApplication::clipboard()->setText(typed);
            c.Text1->paste();
            QCOMPARE(c.Text1->Text(), u'[' + line + u']');
            QCOMPARE(c.Text1->cursorPosition(), line.size() + 1);   // after what was pasted
            // After the paste check, the cleaned line is set directly so that Return sees exactly
            // what a paste would leave.
            c.Text1->setText(line);
        } else {
            c.Text1->setText(typed);
        }
        QTest::keyClick(c.Text1, Qt::Key_Return);
        // The prompt is 11 characters, so comparing lengths first makes a mismatch report two
        // numbers. The checks after it use QVERIFY, so a failure does not print a megabyte-long
        // string.
        QCOMPARE(c.List1->List(3).size(), line.size() + 11);
        QVERIFY(c.List1->List(3) == QStringLiteral("Commande > ") + line);
        QVERIFY(c.CommandeText == line);
        QCOMPARE(c.Text1->Text(), QString());
        // An odd line neither closes the console nor replaces it with another instance.
        QVERIFY(findConsole(console) == &c);
        c.Timer1_Timer();
        QCOMPARE(c.List1->ListIndex(), c.List1->ListCount() - 1);
    }

    void aHundredThousandLinesStayQuickToFollow()
    {
        ConsoleWindow &c = showConsole(QStringLiteral("Debugger"));
        for (int i = 0; i < 100000; ++i)
            c.List1->AddItem(QStringLiteral("line %1").arg(i));
        QElapsedTimer clock;
        clock.start();
        // Only the timer's work is timed, not the filling of the list.
        c.Timer1_Timer();
        const qint64 ms = clock.elapsed();
        QVERIFY2(ms < 100, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QCOMPARE(c.List1->ListIndex(), 100002);
        QListWidgetItem *last = c.List1->item(100002);
        QCOMPARE(last->text(), QStringLiteral("line 99999"));
        QVERIFY(last->isSelected());
        // Selecting the item is not enough: it must also be scrolled into the visible viewport.
        const QRect where = c.List1->visualItemRect(last);
        QVERIFY(!where.isEmpty());
        QVERIFY(c.List1->viewport()->rect().contains(where));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, with init and
// cleanup around every test function and data row.
QTEST_MAIN(TestConsole)
#include "tst_console.moc"
