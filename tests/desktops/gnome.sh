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
  wm_name=mutter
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
  # No panels: mutter draws none of its own.
  export SYREL_TEST_SCREEN_DISPLAY=$DISPLAY DISPLAY=$inner WAYLAND_DISPLAY=$socket SYREL_TEST_PANELS=0,0
  XAUTHORITY=$(ls -t "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)
  export XAUTHORITY
  # ...and its window manager has claimed that display (EWMH).
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  return 1
}

# GNOME Shell: on the Xvfb itself (gnome-x11), or nested on it with XWayland
# for the program (gnome-wayland), and the latter with Ubuntu's dock fixed
# at the bottom (gnome-wayland-dock). Every one in namespaces of its own:
# it needs a system bus and must not see the machine's systemd.
desktop_private[gnome-x11]=1
desktop_private[gnome-wayland]=1
desktop_private[gnome-wayland-dock]=1
desktop_outer_size[gnome-wayland]=1920x1080
desktop_outer_size[gnome-wayland-dock]=1920x1080

desktop_gnome_x11() { gnome_shell x11 ''; }
desktop_gnome_wayland() { gnome_shell wayland ''; }
desktop_gnome_wayland_dock() { gnome_shell wayland dock; }

# gnome_shell x11|wayland [dock]
gnome_shell() {
  local mode=$1 dock=$2 socket=wl-syrel schemas=$runtime/schemas own=$runtime/gnome inner='' pid _
  wm_name=mutter
  # A system bus of its own; without systemd's folder its logind code is
  # left alone (it aborts in a session systemd does not know).
  # (A machine with no system bus or systemd running may have neither folder.)
  mkdir -p /run/dbus
  mount -t tmpfs tmpfs /run/dbus || return 1
  [ ! -d /run/systemd ] || mount -t tmpfs tmpfs /run/systemd || return 1
  pid=$(dbus-daemon --system --fork --nopidfile --print-pid=1) || return 1
  desktop_pids+=("$pid")
  # The shell runs as a user, as a session does: as root it warns of that
  # in a notice of its own. Its home and runtime folder are that user's,
  # and its session bus lets the tests (root) in beside it.
  chmod 0711 "$runtime"
  mkdir -p "$own/config" "$own/cache" "$own/data/gnome-shell" "$own/run" "$schemas"
  chmod 0700 "$own/run"
  # Without a display manager it warns once that the screen cannot lock,
  # and remembers so in this file: told already.
  touch "$own/data/gnome-shell/lock-warning-shown"
  chown -R nobody:nogroup "$own"
  cat >"$runtime/session.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="*"/></policy>
</busconfig>
CONF
  { read -r DBUS_SESSION_BUS_ADDRESS && read -r pid; } < <(XDG_DATA_DIRS=$system_data dbus-daemon --config-file="$runtime/session.conf" --fork --nopidfile --print-address=1 --print-pid=1)
  [ -n "$pid" ] || return 1
  desktop_pids+=("$pid")
  export DBUS_SESSION_BUS_ADDRESS
  # Its settings, from the machine's schemas with this run's overrides: no
  # welcome tour; the dock at the bottom, always shown, keeping its strip.
  cp /usr/share/glib-2.0/schemas/*.xml /usr/share/glib-2.0/schemas/*.override "$schemas"/ 2>/dev/null
  {
    echo "[org.gnome.shell]"
    echo "welcome-dialog-last-shown-version='99'"
    if [ -n "$dock" ]; then
      echo "enabled-extensions=['dash-to-dock@micxgx.gmail.com']"
      echo "disable-user-extensions=false"
      echo "[org.gnome.shell.extensions.dash-to-dock]"
      echo "dock-position='BOTTOM'"
      echo "dock-fixed=true"
      echo "intellihide=false"
      echo "autohide=false"
    fi
  } >"$schemas/99_syrel.gschema.override"
  glib-compile-schemas "$schemas" || return 1
  local -a run=(setpriv --reuid=nobody --regid=nogroup --clear-groups
    env HOME="$own" XDG_CONFIG_HOME="$own/config" XDG_CACHE_HOME="$own/cache" XDG_DATA_HOME="$own/data"
    XDG_RUNTIME_DIR="$own/run" XDG_DATA_DIRS="$system_data" GSETTINGS_SCHEMA_DIR="$schemas"
    XDG_CURRENT_DESKTOP=GNOME LIBGL_ALWAYS_SOFTWARE=1)
  if [ "$mode" = x11 ]; then
    "${run[@]}" gnome-shell --x11 --replace --sm-disable >"$wm_log" 2>&1 &
    desktop_pids+=($!)
  else
    # Its XWayland takes display :0 and the sockets' folder, made private.
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix || return 1
    "${run[@]}" MUTTER_DEBUG_DUMMY_MODE_SPECS="$size" \
      gnome-shell --wayland --nested --wayland-display="$socket" --sm-disable >"$wm_log" 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 900); do
      inner=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$wm_log" | head -1)
      [ -n "$inner" ] && break
      kill -0 "${desktop_pids[-1]}" 2>/dev/null || return 1
      sleep 0.1
    done
    [ -n "$inner" ] || return 1
    export SYREL_TEST_SCREEN_DISPLAY=$DISPLAY DISPLAY=$inner WAYLAND_DISPLAY=$own/run/$socket
    XAUTHORITY=$(ls -t "$own"/run/.mutter-Xwaylandauth.* | head -1)
    export XAUTHORITY
  fi
  # Ready once the shell holds its name on the bus, its window manager has
  # claimed the display and the top bar (and the dock) hold their strips.
  local want='^[1-9][0-9]*,0$'
  [ -n "$dock" ] && want='^[1-9][0-9]*,[1-9][0-9]*$'
  for _ in $(seq 1200); do
    kill -0 "${desktop_pids[-1]}" 2>/dev/null || return 1
    gnome_shell_property Mode >/dev/null &&
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
      [[ $(panels_from_workarea) =~ $want ]] && break
    sleep 0.1
  done
  SYREL_TEST_PANELS=$(panels_from_workarea)
  export SYREL_TEST_PANELS
  [[ $SYREL_TEST_PANELS =~ $want ]] || return 1
  # It opens in the overview: left as a user leaves it, and known to be
  # left once the shell says so (the key is lost while it still animates in).
  for _ in $(seq 60); do
    [ "$(gnome_shell_property OverviewActive)" = false ] && return 0
    DISPLAY=${SYREL_TEST_SCREEN_DISPLAY:-$DISPLAY} xdotool key Escape
    local i
    for i in $(seq 20); do
      [ "$(gnome_shell_property OverviewActive)" = false ] && return 0
      sleep 0.1
    done
  done
  return 1
}

# gnome_shell_property NAME: a property of the shell, as it tells it on the
# session bus ("true", "false", a string); fails while it has no name there.
gnome_shell_property() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Properties.Get org.gnome.Shell "$1" 2>/dev/null |
    sed -n "s/^(<\(.*\)>,)$/\1/p" | tr -d "'" | grep .
}
