# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Sourced by with-xvfb.sh. weston, the reference Wayland compositor, nested
# in the outer Xvfb through its X11 backend, with its desktop shell (a top
# panel of 32 px) and XWayland for the program. The outer server is taller
# than weston's output: the backend moves its pointer by deltas from where
# the pointer last came into its window, so the pointer is brought in from
# below the output once, and the tests' pointer then lands where it is sent.

desktop_outer_size[weston]=1920x1200

# wayland_xdisplay LOG PID: the X display a compositor's XWayland serves,
# once its log names it ("xserver listening on display :N"); fails if the
# compositor ends first or says nothing in a minute.
wayland_xdisplay() {
  local log=$1 pid=$2 _ number
  for _ in $(seq 600); do
    number=$(sed -n 's/.*listening on display :\([0-9][0-9]*\).*/\1/p' "$log" | tail -1)
    [ -n "$number" ] && { echo ":$number"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# wayland_wm_ready DISPLAY PID: XWayland answers on DISPLAY (a compositor
# may start it only at the first client) and its window manager has said
# so on the root window (EWMH).
wayland_wm_ready() {
  local _
  for _ in $(seq 600); do
    DISPLAY=$1 timeout 30 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

desktop_weston() {
  wm_name=weston
  local outer=$DISPLAY conf=$XDG_CONFIG_HOME/weston.ini xdisplay
  mkdir -p "$XDG_CONFIG_HOME"
  # The default shell, its panel at the top; no lock screen.
  printf '[core]\nidle-time=0\n[shell]\npanel-position=top\nlocking=false\n' >"$conf"
  XDG_DATA_DIRS=$system_data weston --config="$conf" --backend=x11-backend.so --use-pixman --width=1920 \
    --height=1080 --socket=wl-syrel --xwayland --idle-time=0 --log="$wm_log" ${SYREL_WESTON_SCOPES:+--logger-scopes=$SYREL_WESTON_SCOPES} >>"$wm_log" 2>&1 &
  desktop_pids+=($!)
  xdisplay=$(wayland_xdisplay "$wm_log" "$!") || return 1
  wayland_wm_ready "$xdisplay" "${desktop_pids[-1]}" || return 1
  DISPLAY=$outer xdotool mousemove 960 1140 mousemove 960 540
  export SYREL_TEST_SCREEN_DISPLAY=$outer DISPLAY=$xdisplay WAYLAND_DISPLAY=wl-syrel SYREL_TEST_PANELS=32,0
}
