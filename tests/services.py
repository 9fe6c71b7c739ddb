# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
"""The program as the desktop's services receive it, from outside.

Run by with-xvfb.sh (which gives it a session bus):
    services.py PROGRAM XSMP_MANAGER
The X server's own screensaver is set to come on after 2 s idle; a stand-in
for the desktop's org.freedesktop.ScreenSaver service records the calls it
gets; a session manager on the protocol's own library registers the run.
Judged: the X server's screensaver stays off while the boot clip and the
viewer's clip play and comes on once neither plays; every Inhibit is let
go; the session manager is told not to restart the program, and a logout
ends the run, normally and soon, with status 0."""

import ctypes
import os
import subprocess
import sys
import time

from gi.repository import Gio, GLib

program, manager_program = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def wait(cond, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        GLib.MainContext.default().iteration(False)
        if cond():
            return True
        time.sleep(0.05)
    return cond()


# ---- the X server's screensaver (MIT-SCREEN-SAVER), through Xlib and libXss
class Info(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong), ("event_mask", ctypes.c_ulong)]


xlib = ctypes.CDLL("libX11.so.6")
xss = ctypes.CDLL("libXss.so.1")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XSetScreenSaver.argtypes = [ctypes.c_void_p] + [ctypes.c_int] * 4
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Info)]
display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("services.py: no X display")
root = xlib.XDefaultRootWindow(display)
xlib.XSetScreenSaver(display, 2, 0, 1, 1)   # on after 2 s idle, blanking
xlib.XSync(display, 0)


def screensaver_on():
    info = Info()
    xss.XScreenSaverQueryInfo(display, root, ctypes.byref(info))
    return info.state == 1   # ScreenSaverOn


# ---- the desktop's screensaver service, as it would see the calls
SERVICE = """<node><interface name="org.freedesktop.ScreenSaver">
<method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="u" direction="out"/></method>
<method name="UnInhibit"><arg type="u" direction="in"/></method>
</interface></node>"""
calls = []        # (what, args, sender)
inhibits = {}     # cookie -> sender, while held
next_cookie = [1]


def on_call(conn, sender, path, iface, method, params, invocation):
    args = params.unpack()
    calls.append((method, args, sender))
    if method == "Inhibit":
        inhibits[next_cookie[0]] = sender
        invocation.return_value(GLib.Variant("(u)", (next_cookie[0],)))
        next_cookie[0] += 1
    else:
        inhibits.pop(args[0], None)
        invocation.return_value(None)


def on_owner_changed(conn, sender, path, iface, signal, params):
    name, old, new = params.unpack()
    if name == old and not new:   # a client's connection closed
        for cookie in [c for c, s in inhibits.items() if s == name]:
            del inhibits[cookie]


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/org/freedesktop/ScreenSaver", Gio.DBusNodeInfo.new_for_xml(SERVICE).interfaces[0],
                    on_call, None, None)
bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                     "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, on_owner_changed)
owned = []
Gio.bus_own_name_on_connection(bus, "org.freedesktop.ScreenSaver", Gio.BusNameOwnerFlags.NONE,
                               lambda *a: owned.append(True), None)
if not wait(lambda: owned, 10):
    sys.exit("services.py: could not own org.freedesktop.ScreenSaver")

# ---- the session manager, and the program in its session
manager = subprocess.Popen([manager_program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
address = manager.stdout.readline().strip()
if not address.startswith("SESSION_MANAGER="):
    sys.exit("services.py: the session manager did not start: " + address)
env = dict(os.environ, SESSION_MANAGER=address.split("=", 1)[1])
# Started on a screen already blanked by the X server's screensaver, as
# from a terminal after a while: the clip wakes it.
check(wait(screensaver_on, 15), "the X server's screensaver is on before the start")
run = subprocess.Popen([program], env=env)


def held():
    return len(inhibits)


def inhibited_calls():
    return [c for c in calls if c[0] == "Inhibit"]


# The boot clip: the screensaver is asked, with the program's name and a
# reason, and the X server's own stays off past its timeout.
check(wait(lambda: held() == 1, 30), "the boot clip inhibits the screensaver")
first = inhibited_calls()[:1]
check(bool(first) and first[0][1][0] == "Syrel" and bool(first[0][1][1]),
      "Inhibit names the program and a reason: %r" % (first[0][1] if first else None,))
check(wait(lambda: not screensaver_on(), 10), "the boot clip wakes the screen")
time.sleep(3.5)
check(not screensaver_on(), "the X server's screensaver stays off 3.5 s into the boot clip")

# The desktop, no clip: let go, and the X server's screensaver comes on.
check(wait(lambda: held() == 0, 40), "let go once the boot clip is over")
check(wait(screensaver_on, 15), "the X server's screensaver comes on with no clip playing")


def dock_shown():
    out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(run.pid), ""],
                         capture_output=True, text=True).stdout.split()
    for w in out:
        geometry = subprocess.run(["xwininfo", "-id", w], capture_output=True, text=True).stdout
        if "Width: 500\n" in geometry and "Height: 74\n" in geometry:
            return True
    return False


def click_dock(x, y):   # an icon, where the dock's form puts the dock at 1280x1024
    subprocess.run(["xdotool", "mousemove", str(1280 // 2 - 250 + x), str((1024 * 15 - 1400) // 15 + y), "click", "1"])


check(wait(dock_shown, 40), "the dock is up")
click_dock(50, 39)   # the viewer
check(wait(lambda: held() == 1, 20), "the viewer's clip inhibits the screensaver")
time.sleep(3.5)
check(not screensaver_on(), "the X server's screensaver stays off 3.5 s into the viewer's clip")
click_dock(50, 39)   # closes it
check(wait(lambda: held() == 0, 20), "let go once the viewer has closed")
check(wait(screensaver_on, 15), "the X server's screensaver comes on again")

# Logging out, with the viewer open: saved as never to be restarted, and
# ended by the normal shutdown with status 0.
click_dock(50, 39)
check(wait(lambda: held() == 1, 20), "the viewer plays again")
saved = {}
registered = manager.stdout.readline().strip()
check(registered == "registered", "the program registered with the session manager")
began = time.monotonic()
manager.stdin.write("logout\n")
manager.stdin.flush()
for line in manager.stdout:
    line = line.strip()
    if line == "die":
        break
    if "=" in line:
        key, value = line.split("=", 1)
        saved[key] = value
check(saved.get("RestartStyleHint") == "3", "saved as never to be restarted (RestartStyleHint %s)"
      % saved.get("RestartStyleHint"))
try:
    status = run.wait(30)
except subprocess.TimeoutExpired:
    run.kill()
    status = "still running after 30 s"
took = time.monotonic() - began
check(status == 0, "the run ends with status 0 once the session ends (%s)" % status)
check(took < 10, "and soon: %.1f s" % took)
print("the logout took %.2f s" % took)
check(wait(lambda: held() == 0, 10), "no inhibition left once the run has ended")
manager.stdin.close()
manager.wait(10)

print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
