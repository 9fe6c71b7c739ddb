# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
"""The program as a screen reader sees it, through AT-SPI, from outside.

Run by with-xvfb.sh inside dbus-run-session:  a11y.py PROGRAM [--orca]
Starts the program with Qt's accessibility on, then: the name of every
window as it comes, the dock's buttons and pictures, each tool opened and
closed by the buttons' press action, the Debugger's answer to "help"
announced line by line, the viewer's labels, and the exit button ending
the run.  With --orca, the same run beside the Orca screen reader, judged
also by what Orca's debug log says it spoke (status 77 without Orca)."""

import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

program = sys.argv[1]
with_orca = "--orca" in sys.argv
failures = []
names_seen = set()


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def pump():
    ctx = GLib.MainContext.default()
    while ctx.iteration(False):
        pass


def showing(o):
    return o.getState().contains(pyatspi.STATE_SHOWING)


def actions(o):
    try:
        a = o.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def on_activate(event):
    # The name as the window had it then: it may be gone by now.
    if event.any_data:
        names_seen.add(event.any_data)


inserted = []


def on_insert(event):
    if event.source.getRole() == pyatspi.ROLE_LIST:
        inserted.append((event.source.parent.name, event.any_data, event.detail1))


# A window shown only for a moment (the closing notice) is caught as it
# takes the focus. Listened to before the start: the program asks once.
pyatspi.Registry.registerEventListener(on_activate, "window:activate")
pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")

# Orca with speech-dispatcher's silent module, its debug log line by line.
# Started directly rather than by /usr/bin/orca, which refuses to run
# beside any other Orca of the user, even one on another display.
orca = None
orca_log = os.path.join(os.environ["XDG_RUNTIME_DIR"], "orca.log")
ORCA = """import sys
from orca import debug
debug.debugLevel, debug.eventDebugLevel = debug.LEVEL_ALL, debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1)
from orca import orca
from orca import settings_manager
# Orca 48 hands its settings manager out as get_manager(); 43 as getManager()
manager = getattr(settings_manager, "get_manager", None) or settings_manager.getManager
manager().activate(None, {})
sys.exit(orca.main())"""


def spoken():
    """What Orca has said, in order; its log indents the lines after the first."""
    try:
        with open(orca_log, errors="replace") as f:
            said = re.findall(r"SPEECH OUTPUT: '(.*?)' ?\{", f.read(), re.S)
    except FileNotFoundError:
        return []
    said = [re.sub(r"\n {18}", "\n", s) for s in said]
    # Orca 48 says a notification's role on its own, then its text; 43 in one go.
    for i in range(len(said) - 2, -1, -1):
        if said[i] == "notification":
            said[i:i + 2] = ["notification " + said[i + 1]]
    return said


def says_button(name):
    """A button as Orca names it: AT-SPI calls the role "push button" before 2.50, "button" since."""
    return lambda s: re.fullmatch(re.escape(name) + r" (push )?button\.", s) is not None


def said_after(mark, cond, limit=30.0):
    """Waits for something Orca says after the first `mark` sayings that cond() accepts."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        found = [s for s in spoken()[mark:] if cond(s)]
        if found:
            return found[0]
        time.sleep(0.1)
    return None


if with_orca:
    if not os.path.exists("/usr/lib/python3/dist-packages/orca/orca.py"):
        print("Orca is not installed")
        sys.exit(77)
    conf = os.path.join(os.environ["XDG_CONFIG_HOME"], "speech-dispatcher")
    os.makedirs(conf, exist_ok=True)
    with open(os.path.join(conf, "speechd.conf"), "w") as f:
        f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n')
    orca = subprocess.Popen(["/usr/bin/python3", "-c", ORCA, orca_log], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=dict(os.environ,
                                                                XDG_DATA_DIRS=os.environ["SYREL_SYSTEM_DATA_DIRS"]))
    if said_after(0, lambda s: s == "Screen reader on.", 90) is None:
        print("Orca did not start")
        orca.kill()
        sys.exit(1)

env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
syrel = subprocess.Popen([program], env=env)


def app():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.get_process_id() == syrel.pid:
            return a
    return None


def windows():
    a = app()
    if a is None:
        return {}
    a.clear_cache()
    out = {}
    unnamed = False
    for w in a:
        if w is not None and showing(w):
            out[w.name] = w
            if w.name:
                names_seen.add(w.name)
            else:
                unnamed = True
    # A window being destroyed may read blank for a moment as its
    # interface goes: a blank name counts once a second look still finds one.
    if unnamed:
        time.sleep(0.2)
        a.clear_cache()
        if any(w is not None and showing(w) and not w.name for w in a):
            names_seen.add("")
    return out


def wait(cond, limit=30.0):
    """Polls until cond() gives something true, noting every window seen."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        pump()
        try:
            windows()
            got = cond()
        except Exception:  # an object going away between two calls
            got = None
        if got:
            return got
        time.sleep(0.05)
    return None


def answer_spoken(console, command):
    """Types a command into the console; Orca must speak every line it
    writes, echo first, as one notification, blank lines left out."""
    field = [c for c in console if c.getRole() == pyatspi.ROLE_TEXT][0]
    output = [c for c in console if c.getRole() == pyatspi.ROLE_LIST][0]
    before = output.childCount
    check(wait(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 10) is not None,
          "the command line of '%s' has the focus" % console.name)
    mark = len(spoken())
    # A busy Orca holds each key for a while before Qt takes it.
    subprocess.run(["xdotool", "type", "--delay", "80", command], check=True)
    check(wait(lambda: field.queryText().getText(0, -1) == command, 90) is not None,
          "the input line holds '%s'" % command)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    said = said_after(mark, lambda s: s.startswith("notification Commande > " + command), 90)
    written = wait(lambda: [c.name for c in output][before:] if output.childCount > before + 1 else None, 10)
    wanted = "notification " + "\n".join(line for line in written or [] if line.strip())
    check(said is not None and (said == wanted or said == wanted + "."),
          "Orca speaks all %d lines written after '%s': %r" % (len(written or []), command, said))


def press(button):
    button.queryAction().doAction(actions(button).index("Press"))


try:
    # The boot window, the desktop, the strip: named as they come.
    dock = wait(lambda: windows().get("Syrel"), 60)
    check(dock is not None, "the dock is a window named 'Syrel'")
    if dock is None:
        raise SystemExit(1)
    check(dock.getRole() == pyatspi.ROLE_FRAME, "the dock's role is frame")

    # Seven icons in their order, nothing else (the bar and the hidden
    # picture holders are left out); every one takes the focus.
    icons = [c for c in dock]
    check([c.name for c in icons] == ["Syrel World Viewer", "Debugger", "Scanner", "Lignes", "Trapèze",
                                      "Flèche vers le bas", "Quitter Syrel"],
          "dock children: %s" % [c.name for c in icons])
    roles = [c.getRole() for c in icons]
    check(roles == [pyatspi.ROLE_PUSH_BUTTON] * 3 + [pyatspi.ROLE_IMAGE] * 3 + [pyatspi.ROLE_PUSH_BUTTON],
          "dock roles: %s" % [c.getRoleName() for c in icons])
    check(all("Press" in actions(c) for c in icons[:3] + icons[6:]), "each dock button can be pressed")
    check(all("Press" not in actions(c) for c in icons[3:6]), "the pictures without action have none")
    check(all(showing(c) and c.getState().contains(pyatspi.STATE_FOCUSABLE) for c in icons),
          "all seven icons show and take the focus")
    viewer_icon, debugger_icon, scanner_icon, exit_icon = icons[0], icons[1], icons[2], icons[6]

    if with_orca:
        # The first key moves on the dock: Orca names the icon reached.
        said_after(0, says_button("Syrel World Viewer"), 30)
        mark = len(spoken())
        subprocess.run(["xdotool", "key", "Right"], check=True)
        check(said_after(mark, says_button("Debugger")) is not None,
              "the first Right on the dock is spoken: %s" % spoken()[mark:])

    # The Debugger, opened by its button; its answer to "help" announced.
    mark = len(spoken())
    press(debugger_icon)
    debugger = wait(lambda: windows().get("Debugger"))
    check(debugger is not None, "the Debugger's button opens the window 'Debugger'")
    if debugger is None:
        raise SystemExit(1)
    field = [c for c in debugger if c.getRole() == pyatspi.ROLE_TEXT][0]
    output = [c for c in debugger if c.getRole() == pyatspi.ROLE_LIST][0]
    check(field.name == "Commande" and output.name == "Sortie", "the console's line and list are named")
    check(wait(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 10) is not None,
          "the command line has the focus")
    if with_orca:
        # Orca follows the focus to the input line and stays there.
        check(said_after(mark, lambda s: s == "Commande text.") is not None,
              "Orca says the input line when the Debugger opens: %s" % spoken()[mark:])
        time.sleep(1)
        check(not [s for s in spoken()[mark:] if s.startswith("Sortie") or s.startswith("List with")],
              "Orca is not taken to the list: %s" % spoken()[mark:])
    banner = output.childCount
    subprocess.run(["xdotool", "type", "--delay", "30", "help"], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    lines = wait(lambda: [c.name for c in output][banner:] if output.childCount > banner + 3 else None, 10)
    check(lines is not None and lines[0] == "Commande > help", "the echo and the help page are listed")
    # The banner, then the echo with its answer: the lines written in one
    # go told in one insertion, each where it starts in the list's text.
    every = [c.name for c in output]
    whole = "".join(line + "\n" for line in every)
    wait(lambda: sum(len(text) for _, text, _ in inserted) >= len(whole), 10)
    check("".join(text for _, text, _ in inserted) == whole and len(inserted) == 2,
          "the banner and the answer are announced with their text, in order: %s" % inserted)
    check(all(window == "Debugger" for window, _, _ in inserted), "the announcements come from the Debugger")
    check([offset for _, _, offset in inserted] == [0, len(inserted[0][1])],
          "each is announced at its offset: %s" % [offset for _, _, offset in inserted])
    starts = [sum(len(line) + 1 for line in every[:i]) for i in range(len(every))]
    check(output[banner].getIndexInParent() == banner, "a line knows its place in the list")
    text = output.queryText()
    check(text.getText(0, -1) == "".join(c.name + "\n" for c in output), "the list reads as one text")
    check(text.characterCount == starts[-1] + len(every[-1]) + 1, "the text counts %d characters" % text.characterCount)
    # The console keeps its last line selected: the caret is at its start.
    check(wait(lambda: text.caretOffset == starts[-1], 10) is not None, "the caret is at %d" % text.caretOffset)

    if with_orca:
        # Every line written, echo first, spoken as one notification; the
        # 23 lines of the developers' page too.  Blank lines are left out.
        for command in ("help", "scintillarium"):
            answer_spoken(debugger, command)

    # The viewer: its labels readable, the clickable ones pressable.
    press(viewer_icon)
    viewer = wait(lambda: windows().get("Syrel World Viewer"))
    check(viewer is not None, "the viewer's button opens the window 'Syrel World Viewer'")
    if viewer is not None:
        labels = {c.name: c for c in viewer if c.getRole() == pyatspi.ROLE_LABEL}
        shown = sorted(n for n, c in labels.items() if showing(c))
        check(shown == ["Analyse de la Zone 1", "Analyse du 5eme Territoire"], "the viewer shows its labels: %s" % shown)
        check(set(labels) >= {"LEGENDE :", "BRAMEN", "TALVIA", "ORIV", "VORN", "TOUR"}, "the legend is there, hidden")
        check(all("Press" in actions(labels[n]) for n in shown), "the clickable labels can be pressed")
        check(all("Press" not in actions(labels[n]) for n in ("BRAMEN", "VORN")), "the legend cannot")
        unnamed = [c.getRoleName() for c in viewer if showing(c) and not c.name]
        check(not unnamed, "nothing unnamed shows in the viewer: %s" % unnamed)

    # The Scanner, through the strip, named apart from the viewer.
    mark = len(spoken())
    press(scanner_icon)
    scanner = wait(lambda: windows().get("Scanner"))
    check(scanner is not None, "the Scanner's button opens the window 'Scanner'")
    if with_orca and scanner is not None:
        # Typed once Orca, past the loading bar's many values, is at the
        # input line, as a user would: before that it drops what is not
        # focused ("deluge").
        check(said_after(mark, lambda s: s == "Commande text.", 120) is not None,
              "Orca says the Scanner's input line: %s" % spoken()[mark:][-4:])
        answer_spoken(scanner, "start")

    # Pressed again, each button closes its tool.
    for icon, name in ((viewer_icon, "Syrel World Viewer"), (debugger_icon, "Debugger"), (scanner_icon, "Scanner")):
        press(icon)
        check(wait(lambda: name not in windows()) is not None, "pressed again, the button closes '%s'" % name)

    press(exit_icon)
    wait(lambda: "Closing ..." in names_seen, 10)
    try:
        code = syrel.wait(30)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "the exit button ends the run (status %s)" % code)
    expected = {"Démarrage de Syrel", "Desktop", "Processing", "Syrel", "Debugger", "Syrel World Viewer", "Scanner",
                "Closing ..."}
    check(names_seen == expected, "every window is named: %s" % sorted(names_seen))
finally:
    if syrel.poll() is None:
        syrel.kill()
        syrel.wait()
    if orca is not None:
        orca.terminate()
        try:
            orca.wait(10)
        except subprocess.TimeoutExpired:
            orca.kill()
            orca.wait()
        # The speech server Orca started for itself.
        try:
            with open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher/pid/speech-dispatcher.pid")) as f:
                os.kill(int(f.read().strip()), 15)
        except (OSError, ValueError):
            pass

if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
print("all passed")
