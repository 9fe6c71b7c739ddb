// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "debugger.h"

#include "debuggerpages.h"
#include "dock/dock.h"
#include "scanner.h"
#include "common/modwindowfunctions.h"
#include "common/variables.h"
#include "viewer/video.h"

using namespace platform;

Debugger::Debugger()
    : ConsoleWindow({QStringLiteral("Debugger"), QStringLiteral("Debugger"), 7755, 6810, StartPosition::CenterScreen,
                     6465, 6525, true})
{
}

// Marks the Debugger open in Variables, which Dock::Image4_Click reads to choose between showing
// and unloading it, then lights the dock's icon with its lit holder picture, Image4H.
void Debugger::Form_Load()
{
    Forms::get<Variables>().FormDebugger = QStringLiteral("Open");
    Dock &dock = Forms::get<Dock>();
    Dock::light(dock.Image4, dock.Image4H);
    banner(QStringLiteral("Debugger System Command Line Interface. Type 'help' for help page ..."));
    // Kept above other windows, as the dock and the Scanner are.
    modWindowFunctions::SetWindowTopmost(hWnd(), true);
}

void Debugger::Form_Unload()
{
    // Going back to "Close" lets the next dock click show the Debugger again, and the icon returns
    // to its normal holder picture, Image44.
    Forms::get<Variables>().FormDebugger = QStringLiteral("Close");
    modWindowFunctions::FadeWindow(hWnd(), 255, 0, 5);
    Dock &dock = Forms::get<Dock>();
    Dock::light(dock.Image4, dock.Image44);
}

void Debugger::addAll(const QStringList &lines)
{
    for (const QString &l : lines)
        add(l);
}

// Commands must match the whole line exactly, so "Help" matches none of the tests and gets only
// the blank line written below.
void Debugger::RunCommand(QString line)
{
    if (line == QStringLiteral("help")) {
        addAll(debuggerPages::help());
        return;
    }
    // Returns at once because the list is cleared and the form unloads itself, so nothing more is
    // written to it.
    if (line == QStringLiteral("exit")) {
        List1->Clear();
        add(QStringLiteral("Unloading Process ..."));
        Forms::unload<Debugger>();
        return;
    }

    // Each test is made in turn; at most one succeeds.
    if (line == QStringLiteral("analyse"))
        addAll(debuggerPages::systemCheck());
    if (line == QStringLiteral("scintillarium"))
        addAll(debuggerPages::developers());
    // The argument is whatever follows the six-character prefix, so "close viewer" gives "viewer";
    // an unknown argument is only echoed.
    if (line.left(6) == QStringLiteral("close ")) {
        const QString arg = line.mid(6);
        add(QStringLiteral("Loading Process Command Setting : ") + arg);
        add(QString());
        if (arg == QStringLiteral("help"))
            addAll(debuggerPages::closeSyntax());
        if (arg == QStringLiteral("viewer")) {
            add(QStringLiteral("Tentative de fermeture de Syrel Viewer"));
            Forms::unload<Video>();
        }
        if (arg == QStringLiteral("scanner")) {
            add(QStringLiteral("Tentative de fermeture du Scanner"));
            Forms::unload<Scanner>();
        }
    }
    // Written for every command that reaches this point, so an unknown command yields just this
    // blank line.
    add(QString());
    // Same shape with a five-character prefix: "load scanner" gives "scanner" and shows the
    // Scanner window.
    if (line.left(5) == QStringLiteral("load ")) {
        const QString arg = line.mid(5);
        add(QStringLiteral("Loading Process Command Setting : ") + arg);
        add(QString());
        if (arg == QStringLiteral("help"))
            addAll(debuggerPages::loadSyntax());
        if (arg == QStringLiteral("viewer")) {
            add(QStringLiteral("Ouverture du Syrel World Viewer ..."));
            Forms::show<Video>();
        }
        if (arg == QStringLiteral("scanner")) {
            add(QStringLiteral("Ouverture du Scanner ..."));
            Forms::show<Scanner>();
        }
        add(QString());
    }
}
