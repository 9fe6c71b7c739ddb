// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "processing.h"

#include "console/scanner.h"
#include "dock/dock.h"
#include "common/modwindowfunctions.h"
#include "platform/dispatch.h"
#include "common/variables.h"

using namespace platform;

Processing::Processing() : Form(QStringLiteral("Processing"))
{
    designWindow(QStringLiteral("Processing"), BorderStyle::None, 8655, 1275, StartPosition::CenterScreen, Qt::black);

    // A 5 ms tick adding 0.5 reaches 100 after 200 ticks: one second at best, longer whenever
    // ticks arrive late.
    Timer1 = new Timer(window(), QStringLiteral("Timer1"), 5);
    onEvent(Timer1, &Timer::tick, this, &Processing::Timer1_Timer, "Processing.Timer1_Timer");

    ProgressBar1 = new ProgressBar(window(), QStringLiteral("ProgressBar1"));
    placeTwips(ProgressBar1, 0, 180, 8655, 870);
    ProgressBar1->setAccessibleName(QStringLiteral("Progression"));

    Label1 = new Label(window(), QStringLiteral("Label1"), QStringLiteral("Processing ..."));
    placeTwips(Label1, 0, 1035, 8655, 195);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(designFont(QStringLiteral("Verdana"), 8.25));
    Label1->setStyleSheet(QStringLiteral("color: #00FF00; background: transparent;"));
}

void Processing::Form_Load()
{
    // Reset on each load, so the count to 100 starts afresh every time the form is shown.
    ProgressBar1->setValue(0.0f);
    modWindowFunctions::SetWindowTopmost(hWnd(), true);
}

void Processing::Timer1_Timer()
{
    ProgressBar1->setValue(ProgressBar1->Value() + 0.5f);
    // The exact comparison holds because the bar starts at 0 and steps by 0.5, both exact in
    // float, so the 200th tick gives exactly 100.0.
    if (ProgressBar1->Value() == 100.0f) {
        // The timer stops before the unload, so no further tick runs on the form being unloaded.
        Timer1->setEnabled(false);
        Forms::unload<Processing>();
    }
}

void Processing::Form_Unload()
{
    // The Variables form's Processing value picks what follows: "Scanner" shows the scanner,
    // "Loading" the dock, and any other value shows neither.
    if (Forms::get<Variables>().Processing == QStringLiteral("Scanner"))
        Forms::show<Scanner>();
    if (Forms::get<Variables>().Processing == QStringLiteral("Loading"))
        Forms::show<Dock>();
    // The fade from 255 to 0 comes after the next form has been shown.
    modWindowFunctions::FadeWindow(hWnd(), 255, 0, 1);
}
