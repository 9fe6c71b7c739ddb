# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Sourced by with-xvfb.sh. KDE Plasma on X11: kwin_x11 and plasmashell with
# its default bottom panel.

desktop_plasma() {
  wm_name=kwin
  local _ accel version
  # Plasma 6 keeps its global shortcuts (Alt+F4 among them) in a service of
  # their own, which its session starts before kwin: started as its unit says.
  accel=$(sed -n 's/^ExecStart=//p' /usr/lib/systemd/user/plasma-kglobalaccel.service 2>/dev/null || true)
  if [ -n "$accel" ]; then
    XDG_DATA_DIRS=$system_data QT_QPA_PLATFORM=xcb $accel >>"$wm_log" 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 100); do
      dbus-send --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.kde.kglobalaccel 2>/dev/null | grep -q 'boolean true' && break
      sleep 0.1
    done
  fi
  start_wm env QT_QPA_PLATFORM=xcb kwin_x11 --replace || return 1
  version=$(QT_QPA_PLATFORM=offscreen plasmashell --version 2>/dev/null | sed -n 's/^plasmashell \([0-9]*\).*/\1/p')
  XDG_DATA_DIRS=$system_data XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=${version:-5} \
    QT_QPA_PLATFORM=xcb plasmashell --no-respawn >>"$wm_log" 2>&1 &
  desktop_pids+=($!)
  # Ready once the panel holds its strip.
  for _ in $(seq 900); do
    [[ $(panels_from_workarea) =~ ^0,[1-9][0-9]*$ ]] && break
    sleep 0.1
  done
  SYREL_TEST_PANELS=$(panels_from_workarea)
  export SYREL_TEST_PANELS
  [[ $SYREL_TEST_PANELS =~ ^0,[1-9][0-9]*$ ]]
}
