# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Sourced by with-xvfb.sh. Xfce: xfwm4 with its compositor, xfce4-panel's
# default layout (a top panel, and a bottom one that keeps its strip rather
# than hiding), xfdesktop.

desktop_xfce() {
  wm_name=xfwm4
  local conf=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml _
  mkdir -p "$conf"
  # The default layout, without the first-run dialog that asks for one.
  sed 's/\(name="autohide-behavior" type="uint" value="\)1"/\10"/' /etc/xdg/xfce4/panel/default.xml >"$conf/xfce4-panel.xml"
  start_wm xfwm4 --compositor=on --replace || return 1
  XDG_DATA_DIRS=$system_data xfce4-panel >>"$wm_log" 2>&1 &
  desktop_pids+=($!)
  XDG_DATA_DIRS=$system_data xfdesktop >>"$wm_log" 2>&1 &
  desktop_pids+=($!)
  # Ready once both panels hold their strips and the desktop window is up.
  for _ in $(seq 600); do
    [[ $(panels_from_workarea) =~ ^[1-9][0-9]*,[1-9][0-9]*$ ]] && xdotool search --classname xfdesktop >/dev/null 2>&1 &&
      break
    sleep 0.1
  done
  SYREL_TEST_PANELS=$(panels_from_workarea)
  export SYREL_TEST_PANELS
  [[ $SYREL_TEST_PANELS =~ ^[1-9][0-9]*,[1-9][0-9]*$ ]]
}
