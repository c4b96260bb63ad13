#!/usr/bin/env bash
# The whole app's idle cost: Kelvo under Xvfb with trayer as the system tray, in a throw-away
# home with the stand-in engine, beside the bare reference window. First with the panel opened
# by a click on the status item and the main window on Pulse with Live on (how Kelvo starts),
# then with the main window closed and the panel shut, only the status item alive. Each time,
# after a settle, reads utime and stime from /proc/PID/stat over a measuring time and prints
# Kelvo's share of one core, its children's (engine and tool runs) and the ratio to the
# reference window. IDLE_SETTLE and IDLE_SECONDS change the 10 s settle and the 60 s measure.
set -euo pipefail
build=${1:-build-bench}
settle=${IDLE_SETTLE:-10}
seconds=${IDLE_SECONDS:-60}

for tool in xvfb-run trayer xdotool; do
  if ! command -v $tool >/dev/null; then
    echo "idle cost with the tray: skipped ($tool is not installed, see scripts/install-deps)"
    exit 0
  fi
done

if [ ! -x "$build/bin/close-window" ]; then
  echo "idle cost with the tray: skipped (close-window was not built: libxcb1-dev is missing)"
  exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/support/idle-measure.sh"
idle_sandbox

# Waits up to 20 s for a command to succeed.
idle_until() {
  local i
  for i in $(seq 100); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

# Prints the visible windows of a process, one "id x y width height" a line.
idle_windows() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xdotool getwindowgeometry --shell "$w" |
      awk -F= -v id="$w" '{ v[$1] = $2 } END { print id, v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }'
  done
}

# The status item's window (the tray's small one), the main window (1180 wide), and the panel.
status_item() { idle_windows "$1" | awk '$4 <= 64 { print; exit }' | grep .; }
main_window() { idle_windows "$1" | awk '$4 >= 1000 { print $1; exit }' | grep .; }
panel_open() { idle_windows "$1" | awk '$4 > 64 && $4 < 1000 { found = 1 } END { exit !found }'; }
panel_shut() { ! panel_open "$1"; }
main_closed() { ! main_window "$1" >/dev/null; }

click_status_item() {
  local id x y w h
  read -r id x y w h < <(status_item "$1")
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}

tray_cases() {
  # The tray icon goes to the X tray, not to a status-notifier host on some bus.
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
  trayer --edge bottom --align right --widthtype request --height 28 --SetDockType true \
    --SetPartialStrut true --transparent false --tint 0x334455 >/dev/null 2>&1 &
  local tray=$!
  idle_until xdotool search --class trayer >/dev/null
  sleep 1
  idle_start "$build/bin/kelvo"
  local kelvo=$!
  QT_QPA_PLATFORM=xcb "$build/bin/reference-window" 125 >/dev/null 2>&1 &
  local reference=$! status=0
  stop() {
    kill $kelvo $reference $tray 2>/dev/null || true
    wait $kelvo $reference $tray 2>/dev/null || true
  }

  # Side by side, nothing covering anything: the reference right of the main window, the panel
  # at the screen's right edge above the tray.
  local window
  if ! idle_until status_item $kelvo >/dev/null || ! idle_until main_window $kelvo >/dev/null ||
    ! window=$(idle_until xdotool search --onlyvisible --pid $reference); then
    echo "Kelvo's status item, its main window or the reference window did not appear"
    stop
    return 1
  fi
  xdotool windowmove "${window%%$'\n'*}" 1200 0
  click_status_item $kelvo
  if ! idle_until panel_open $kelvo; then
    echo "a click on the status item did not open the panel"
    stop
    return 1
  fi
  idle_measure "panel, Pulse live" ratio $kelvo $reference || status=1

  "$build/bin/close-window" "$(main_window $kelvo)"
  click_status_item $kelvo
  if ! idle_until main_closed $kelvo || ! idle_until panel_shut $kelvo; then
    echo "the main window did not close or the panel did not shut"
    stop
    return 1
  fi
  idle_measure "status item only" share $kelvo $reference || status=1
  stop
  return $status
}

echo "share of one core at idle over ${seconds} s, after ${settle} s, with trayer as the tray"
# xvfb-run is a POSIX shell script, which drops exported functions: hand them over as text.
export build home settle seconds
xvfb-run -a -s "-screen 0 2800x1000x24" bash -c "$(declare -f); tray_cases"
