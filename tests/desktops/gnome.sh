# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Sourced by with-xvfb.sh. GNOME's mutter on Wayland, nested on the outer
# Xvfb, the program on its XWayland. It runs in namespaces of its own (see
# with-xvfb.sh): its XWayland takes the first free display and its sockets,
# which are made private here.

desktop_private[mutter-wayland]=1
desktop_outer_size[mutter-wayland]=1920x1080

desktop_mutter_wayland() {
  local socket=wl-syrel inner='' _
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix || return 1
  # The outer Xvfb's socket was in the folder now covered: its abstract one remains.
  LIBGL_ALWAYS_SOFTWARE=1 MUTTER_DEBUG_DUMMY_MODE_SPECS=$size XDG_DATA_DIRS=$system_data \
    mutter --wayland --nested --wayland-display="$socket" --sm-disable >"$wm_log" 2>&1 &
  desktop_pids+=($!)
  # Ready once it says which X display its XWayland serves...
  for _ in $(seq 600); do
    inner=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$wm_log" | head -1)
    [ -n "$inner" ] && break
    kill -0 "${desktop_pids[-1]}" 2>/dev/null || { echo "mutter-wayland ended: $(tail -3 "$wm_log")" >&2; return 1; }
    sleep 0.1
  done
  [ -n "$inner" ] || return 1
  export SYREL_TEST_SCREEN_DISPLAY=$DISPLAY DISPLAY=$inner WAYLAND_DISPLAY=$socket SYREL_TEST_WM=mutter
  XAUTHORITY=$(ls -t "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)
  export XAUTHORITY
  # ...and its window manager has claimed that display (EWMH).
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  return 1
}
