# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Sourced: GNOME's compositors on a given outer Xvfb, for the tests.
#   gnome_enter_namespace CMD...   runs CMD in private mount and network
#                                  namespaces (mutter's XWayland takes the
#                                  first free display and its sockets)
#   gnome_start mutter-wayland     with DISPLAY the outer Xvfb, XDG_RUNTIME_DIR
#                                  and a session bus set; exports DISPLAY,
#                                  SYREL_TEST_SCREEN_DISPLAY, XAUTHORITY,
#                                  WAYLAND_DISPLAY, SYREL_TEST_PANELS; sets gnome_pid
#   gnome_stop

gnome_enter_namespace() {
  if [ -n "${SYREL_GNOME_NAMESPACE:-}" ]; then "$@"; return; fi
  SYREL_GNOME_NAMESPACE=1 unshare -m -n bash -c \
    'mount --make-rprivate / && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"' gnome "$@"
}

gnome_start() {
  local kind=$1 log socket=wl-syrel
  log=$(mktemp "${TMPDIR:-/tmp}/syrel-gnome.XXXXXX")
  case "$kind" in
    mutter-wayland)
      LIBGL_ALWAYS_SOFTWARE=1 MUTTER_DEBUG_DUMMY_MODE_SPECS=${SYREL_GNOME_SIZE:-1920x1080} \
        mutter --wayland --nested --wayland-display="$socket" --sm-disable >"$log" 2>&1 &
      gnome_pid=$! ;;
    *) echo "gnome.sh: $kind is not started by this script yet" >&2; return 2 ;;
  esac
  # Ready once it says which X display its XWayland serves.
  local inner='' _
  for _ in $(seq 600); do
    inner=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$log" | head -1)
    [ -n "$inner" ] && break
    kill -0 "$gnome_pid" 2>/dev/null || { echo "gnome.sh: $kind ended: $(tail -3 "$log")" >&2; return 1; }
    sleep 0.1
  done
  [ -n "$inner" ] || { echo "gnome.sh: $kind did not come up" >&2; return 1; }
  export SYREL_TEST_SCREEN_DISPLAY=$DISPLAY DISPLAY=$inner WAYLAND_DISPLAY=$socket
  XAUTHORITY=$(ls -t "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)
  export XAUTHORITY SYREL_TEST_PANELS=0,0
  # XWayland answers once the window manager has claimed it (EWMH).
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "gnome.sh: no window manager on $DISPLAY" >&2
  return 1
}

gnome_stop() { stop "${gnome_pid:-}"; }
