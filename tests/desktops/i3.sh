# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Sourced by with-xvfb.sh. i3, the tiling window manager, with its default
# configuration (i3bar at the bottom, without the first-run wizard that
# asks for one) and picom for translucency, as its users add it.

# close_key_of CONFIG: the key its configuration binds to closing a window
# ("bindsym $mod+Shift+q kill"), as xdotool names it.
close_key_of() {
  local mod binding
  mod=$(sed -n 's/^[[:space:]]*set \$mod \(.*\)/\1/p' "$1" | head -1)
  binding=$(sed -n 's/^[[:space:]]*bindsym \([^ ]*\) kill$/\1/p' "$1" | head -1)
  binding=${binding//\$mod/$mod}
  binding=${binding//Mod1/alt}
  binding=${binding//Mod4/super}
  binding=${binding//Shift/shift}
  binding=${binding//Control/ctrl}
  echo "$binding"
}

desktop_i3() {
  wm_name=i3
  local conf=$XDG_CONFIG_HOME/i3/config _ height
  mkdir -p "${conf%/*}"
  grep -v 'exec i3-config-wizard' /etc/i3/config >"$conf"
  start_wm i3 -c "$conf" || return 1
  # picom needs a renderer named: X's own, which every X server has.
  picom --backend xrender >>"$wm_log" 2>&1 &
  desktop_pids+=($!)
  # i3 keeps no work area: its bar's strip is the bar window's height.
  for _ in $(seq 300); do
    height=$(xdotool search --class "^i3bar$" getwindowgeometry 2>/dev/null | sed -n 's/.*Geometry: [0-9]*x//p' | head -1)
    [ -n "$height" ] && break
    sleep 0.1
  done
  [ -n "$height" ] || return 1
  SYREL_TEST_CLOSE_KEY=$(close_key_of "$conf")
  export SYREL_TEST_PANELS=0,$height SYREL_TEST_CLOSE_KEY
}
