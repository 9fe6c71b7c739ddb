#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Runs one test with a home, XDG folders and a runtime folder of its own,
# and no way to the desktop session it was started from, so that an
# installed Syrel, a user's clips or settings, another session on the
# machine or a missing XDG_RUNTIME_DIR change nothing.
#   hermetic.sh PROGRAM [ARGS...]
# The machine's data folders stay known in SYREL_SYSTEM_DATA_DIRS for the
# helpers that need them (window managers, D-Bus services); the program
# under test sees an empty XDG_DATA_DIRS, so no syrel/ folder of the
# machine's is found.
set -euo pipefail
root=$(mktemp -d "${TMPDIR:-/tmp}/syrel-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
export SYREL_SYSTEM_DATA_DIRS=${SYREL_SYSTEM_DATA_DIRS:-${XDG_DATA_DIRS:-/usr/local/share:/usr/share}}
export HOME=$root/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$root/runtime XDG_DATA_DIRS=$root/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_DATA_DIRS"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
chmod 0700 "$HOME"
# The session the tests were started from: its display, bus, sound server,
# session manager and authority file.
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_COOKIE XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
# GStreamer's plugin registry is the machine's, not the user's: shared by
# the tests of one build when it names one, else made afresh in this home.
# Brought up to date here, before the test: the first start of GStreamer in
# a new build reads every plugin, a second or more that a test would count
# as its interface thread's own stall.
[ -z "${SYREL_GST_REGISTRY:-}" ] || export GST_REGISTRY=$SYREL_GST_REGISTRY
gst-inspect-1.0 coreelements >/dev/null 2>&1 || true
status=0
"$@" || status=$?
exit "$status"
