# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Sourced by the scripts that run the program on a private X server.

# stop PID: stops one process we started, and reaps it.
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# start_xvfb WIDTH HEIGHT LOG: starts Xvfb on a display number it picks
# itself and tells once it listens, so that two servers starting at once
# cannot take the same one, and returns once it answers. Sets DISPLAY and
# xvfb_pid; fails if none came up within 20 s.
start_xvfb() {
  local fifo number=''
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/syrel-xvfb.XXXXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp 3>"$fifo" >"$3" 2>&1 &
  xvfb_pid=$!
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || return 1
  export DISPLAY=:$number
  # Ready once it answers a client as the program will ask it: a start
  # that only found the number could still be refused.
  local _
  for _ in $(seq 200); do
    xdpyinfo >/dev/null 2>&1 && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# start_wm COMMAND...: starts the window manager named $wm_name, its output
# in $wm_log and its pid in $wm, and returns once it has said so on the root
# window (EWMH). One that falls over while starting (kwin_x11 now and then
# cannot reach a new server; openbox, on a number a killed server is still
# letting go of) is given two more tries. Fails with the end of its log and
# the X server's ($xvfb_log, when set) told.
start_wm() {
  local try _
  for try in 1 2 3; do
    XDG_DATA_DIRS=${system_data:-/usr/share} "$@" >"$wm_log" 2>&1 &
    wm=$!
    for _ in $(seq 600); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$wm" 2>/dev/null && break   # still starting after a minute
    wait "$wm" 2>/dev/null || true
    echo "$wm_name ended (try $try): $(tail -3 "$wm_log")" >&2
    wm=''
  done
  echo "$wm_name did not come up on $DISPLAY" >&2
  tail -5 "$wm_log" ${xvfb_log:+"$xvfb_log"} >&2
  return 1
}
