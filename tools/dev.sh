#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Sets up, builds and runs Syrel, or its test suite, on Debian 12 or 13.
#   tools/dev.sh run    install what the program needs, build it and its demo clips, start it
#   tools/dev.sh test   install what the tests need too, build everything, run every test; then
#                       the same in a minimal root of the other release (tools/fresh-root.sh)
# SYREL_OTHER_RELEASE=0 leaves the other release out; SYREL_SANITIZERS=0 the sanitized runs;
# SYREL_CTEST_EXCLUDE=REGEX the tests it names.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SYREL_BUILD:-$here/build}
mode=${1:-run}
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")   # bookworm: Debian 12, trixie: 13

# What building the program and its clips needs.
packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libxcb-screensaver0-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libswscale-dev libavutil-dev libpulse-dev
  ffmpeg)
# What the program needs at run time, shared with the Debian package's Depends.
mapfile -t -O "${#packages[@]}" packages < <(grep -v '^#' "$here/tools/runtime-packages.txt")
if [ "$mode" = test ]; then
  # The tests' own tools: X servers, window managers and the desktops' own shells, the screen reader's
  # bus and a screen reader (Orca, speaking through speech-dispatcher's
  # silent module), the sound server, the package's checkers; and the plugins a user's
  # own clips in other formats need, which the package recommends.
  packages+=(pulseaudio-utils xvfb xauth openbox xcompmgr x11-utils xdotool imagemagick
    dpkg-dev file desktop-file-utils appstream lintian man-db groff-base clang-format
    xfwm4 mutter kwin-x11 kwin-style-breeze
    xfce4-panel xfdesktop4 xfce4-settings plasma-desktop plasma-workspace
    gnome-shell gnome-shell-extension-dashtodock kwin-wayland xwayland weston
    python3-pyatspi at-spi2-core dbus-daemon dbus-session-bus-common gstreamer1.0-tools
    libsm-dev libx11-dev libxss1 orca speech-dispatcher)
  mapfile -t -O "${#packages[@]}" packages < <(grep -v '^#' "$here/tools/recommended-packages.txt")
  # The sound server a desktop of the release runs: PulseAudio on Debian 12,
  # PipeWire with its PulseAudio service from Debian 13 on.
  case "$codename" in
    bookworm) packages+=(pulseaudio) ;;
    *) packages+=(pipewire pipewire-pulse wireplumber) ;;
  esac
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Another apt run (an unattended upgrade) may hold the lock for a while.
    apt-get -o DPkg::Lock::Timeout=900 update -q
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "Some packages are missing. Run this once, then this command again:"
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
# `run` builds no test, so it needs none of their libraries; a build folder
# that `test` has set up keeps its tests for the quick loop.
testing=()
if [ "$mode" = test ]; then
  testing=(-DBUILD_TESTING=ON)
elif [ ! -f "$build/CMakeCache.txt" ]; then
  testing=(-DBUILD_TESTING=OFF)
fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}" >/dev/null

# other_release: the suite once more in a minimal root of the other release
# Syrel supports, with that release's own libraries, shells and receivers.
# Its sanitized runs are the host's alone: the same code, a second time.
other_release() {
  local other
  [ -z "${SYREL_FRESH_RELEASE:-}" ] && [ "${SYREL_OTHER_RELEASE:-1}" != 0 ] || return 0
  case "$codename" in
    bookworm) other=trixie ;;
    trixie) other=bookworm ;;
    *) echo "The other release's suite is left out: this is not Debian 12 or 13 ($codename)."; return 0 ;;
  esac
  if [ "$(id -u)" -ne 0 ]; then
    echo "The $other suite is left out: a minimal root needs root (sudo bash tools/fresh-root.sh $other bash tools/dev.sh test)."
    return 0
  fi
  echo "=== The suite on $other, in a minimal root ==="
  # weston 14 (Debian 13) takes no click from the tests' pointer into
  # Syrel's windows through its X11 backend: its matrix entry waits on that.
  local exclude=''
  [ "$other" != trixie ] || exclude='^tst_desktop_weston$'
  SYREL_SANITIZERS=0 SYREL_CTEST_EXCLUDE=$exclude bash "$here/tools/fresh-root.sh" "$other" bash tools/dev.sh test
}

case "$mode" in
  run)
    # The program and its clips only: the tests and the bench wait for `test`.
    cmake --build "$build" -j "$jobs" --target syrel clips
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "Built $build/syrel, but there is no display to start it on."
      echo "Start it from a desktop session, or under Xvfb: xvfb-run -a $build/syrel"
      exit 1
    fi
    exec "$build/syrel"
    ;;
  test)
    cmake --build "$build" -j "$jobs"
    # Licence headers and formatting of the sources.
    bash "$here/tools/spdx.sh" --check
    bash "$here/tools/format.sh" --check
    (cd "$build" && ctest --output-on-failure -j "$jobs" ${SYREL_CTEST_EXCLUDE:+-E "$SYREL_CTEST_EXCLUDE"})
    # The Debian package: built, installed, run from PATH, removed.
    bash "$here/tests/hermetic.sh" bash "$here/tests/package-check.sh" "$build"
    [ "${SYREL_SANITIZERS:-1}" != 0 ] || { other_release; exit 0; }
    # The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
    # Leak reports are off: the media framework keeps caches until exit.
    sanitized=${SYREL_SANITIZE_BUILD:-$build-sanitize}
    cmake -S "$here" -B "$sanitized" -DCMAKE_BUILD_TYPE=Debug -DSYREL_SANITIZE=ON >/dev/null
    cmake --build "$sanitized" -j "$jobs"
    # The screen reader's views are left out here: they judge what AT-SPI is
    # told, not memory, and the sanitized program is too slow for its waits.
    # So is the desktop matrix: tst_screen already drives the same code.
    (cd "$sanitized" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure -j "$jobs" -E '^(tst_a11y|tst_orca|tst_desktop_.*)$')
    # The media engine's threads under ThreadSanitizer, through the tests
    # that drive the real engine.  Suppressions: tests/tsan.supp.
    tsan=${SYREL_TSAN_BUILD:-$build-tsan}
    cmake -S "$here" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYREL_TSAN=ON >/dev/null
    cmake --build "$tsan" -j "$jobs" --target tst_player tst_badclips tst_sound clips
    (cd "$tsan" && TSAN_OPTIONS="suppressions=$here/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 history_size=7" \
      ctest --output-on-failure -R '^(tst_player|tst_badclips|tst_sound)$')
    other_release
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
