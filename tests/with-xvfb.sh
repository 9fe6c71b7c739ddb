#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Runs one test program on a real X server: Xvfb with a window manager, or
# with a whole desktop shell.
#   with-xvfb.sh [--wm openbox|xfwm4|mutter|kwin] [--desktop NAME] [--size WxH] [--composite] PROGRAM [ARGS...]
# openbox at 1280x1024 unless told otherwise; --composite adds xcompmgr
# beside a window manager that does not composite by itself. The window
# manager runs in a D-Bus session of its own, as the desktops' managers
# expect one. --desktop starts the shell that tests/desktops/*.sh names
# (its panels, its compositor, XWayland for a Wayland one) and tells the
# test what it made: SYREL_TEST_DESKTOP, SYREL_TEST_WM, SYREL_TEST_PANELS
# (the panels' heights, top and bottom) and, for a nested compositor,
# SYREL_TEST_SCREEN_DISPLAY (the X server that shows its output and takes
# the keys and the pointer).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tools/xvfb.sh"   # stop, start_xvfb, start_wm
wm_name=openbox size=1280x1024 composite='' desktop=''
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm_name=$2; shift 2 ;;
    --desktop) desktop=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --composite) composite=1; shift ;;
    *) break ;;
  esac
done
declare -A desktop_outer_size=() desktop_private=()
desktop_pids=()
for f in "$here"/desktops/*.sh; do . "$f"; done
if [ -n "$desktop" ]; then
  declare -F "desktop_${desktop//-/_}" >/dev/null || { echo "with-xvfb: unknown desktop $desktop" >&2; exit 2; }
  # A shell that insists on display :0 and the machine's own sockets runs in
  # mount and network namespaces of its own (its start-up makes the mounts).
  if [ -n "${desktop_private[$desktop]:-}" ] && [ -z "${SYREL_IN_PRIVATE_NAMESPACE:-}" ]; then
    exec env SYREL_IN_PRIVATE_NAMESPACE=1 unshare -m -n --propagation private bash "${BASH_SOURCE[0]}" "${args[@]}"
  fi
  size=${desktop_outer_size[$desktop]:-$size}
fi
case "$wm_name" in
  openbox) wm_command=(openbox) ;;
  xfwm4) wm_command=(xfwm4 --compositor=on --replace) ;;
  mutter) wm_command=(mutter --x11 --replace --sm-disable) ;;
  kwin) wm_command=(env QT_QPA_PLATFORM=xcb kwin_x11 --replace) ;;
  *) echo "with-xvfb: unknown window manager $wm_name" >&2; exit 2 ;;
esac
log=$(mktemp) wm_log=$(mktemp) runtime=$(mktemp -d)
xvfb_pid='' wm='' bus='' cm=''
stop_all() {
  local i
  for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do stop "${desktop_pids[i]}"; done
  stop "$cm"; stop "$wm"; stop "$bus"; stop "$xvfb_pid"
  [ -z "${SYREL_TEST_WM_LOG:-}" ] || cp "$wm_log" "$SYREL_TEST_WM_LOG"   # kept for a look afterwards
  rm -rf "$log" "$wm_log" "$runtime"
}
trap stop_all EXIT
start_xvfb "${size%x*}" "${size#*x}" "$log" || { echo "with-xvfb: Xvfb did not start: $(tail -3 "$log")" >&2; exit 1; }
mkdir -p "$runtime/config" "$runtime/cache" "$runtime/data" && chmod 0700 "$runtime"
export XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime/config XDG_CACHE_HOME=$runtime/cache
# The bus and the window manager find their services, schemas and themes in
# the machine's data folders, which the program under test is not shown.
system_data=${SYREL_SYSTEM_DATA_DIRS:-${XDG_DATA_DIRS:-/usr/local/share:/usr/share}}
{ read -r DBUS_SESSION_BUS_ADDRESS && read -r bus; } < <(XDG_DATA_DIRS=$system_data dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS

# panels_from_workarea: the panels' heights, top and bottom, from the space
# the window manager leaves to windows.
panels_from_workarea() {
  local area
  area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p' | cut -d, -f1-4 | tr -d ' ')
  [ -n "$area" ] || { echo 0,0; return; }
  IFS=, read -r _ y _ h <<<"$area"
  echo "$y,$((${size#*x} - y - h))"
}

if [ -n "$desktop" ]; then
  export SYREL_TEST_DESKTOP=$desktop
  "desktop_${desktop//-/_}" || { echo "with-xvfb: $desktop did not come up: $(tail -5 "$wm_log")" >&2; exit 1; }
else
  start_wm "${wm_command[@]}"
fi
if [ -n "$composite" ]; then
  xcompmgr -n >/dev/null 2>&1 &
  cm=$!
fi
export SYREL_TEST_WM=$wm_name
export SYREL_XVFB_PID=$xvfb_pid   # tests that watch the server's own memory
QT_QPA_PLATFORM=xcb "$@"
