# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Sourced by with-xvfb.sh. KDE's kwin on Wayland, nested on the Xvfb, the
# program on its XWayland; no panels.

desktop_kwin_wayland() {
  wm_name=kwin
  local told=$runtime/kwin-told _
  # The installed binary carries a file capability that a container
  # refuses to run; a plain copy (named as kwin expects) runs anywhere.
  mkdir -p "$runtime/bin"
  cp /usr/bin/kwin_wayland "$runtime/bin/kwin_wayland"
  # kwin starts the programs it is given once its XWayland is up, with
  # that display in their environment: one says which it is.
  printf '#!/bin/sh\necho "$DISPLAY" >"%s.new" && mv "%s.new" "%s"\n' "$told" "$told" "$told" >"$runtime/bin/tell"
  chmod +x "$runtime/bin/tell"
  QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 XDG_DATA_DIRS=$system_data "$runtime/bin/kwin_wayland" \
    --x11-display "$DISPLAY" --width="${size%x*}" --height="${size#*x}" --xwayland --socket wl-syrel \
    --no-lockscreen --no-kactivities "$runtime/bin/tell" >"$wm_log" 2>&1 &
  desktop_pids+=($!)
  for _ in $(seq 600); do
    [ -s "$told" ] && break
    kill -0 "${desktop_pids[-1]}" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -s "$told" ] || return 1
  export SYREL_TEST_SCREEN_DISPLAY=$DISPLAY DISPLAY=$(cat "$told") WAYLAND_DISPLAY=wl-syrel SYREL_TEST_PANELS=0,0
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  return 1
}
