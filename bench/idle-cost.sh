#!/usr/bin/env bash
# Idle cost: Kelvo on its default tab, in a throw-away home with the stand-in engine, and beside
# it in the same X server the bare reference window repainting at the same frame interval.
# After a settle, reads each one's utime and stime from /proc/PID/stat over a measuring time and
# prints both shares of a core and their ratio. Then the same for the main window's content on
# the Sweep tab and in the Storm theme (bench/idle-host), which Kelvo does not start on.
# IDLE_SETTLE and IDLE_SECONDS change the 10 s settle and the 60 s measure.
set -euo pipefail
build=${1:-build-bench}
settle=${IDLE_SETTLE:-10}
seconds=${IDLE_SECONDS:-60}

if ! command -v xvfb-run >/dev/null; then
  echo "idle cost: skipped (xvfb-run is not installed)"
  exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/support/idle-measure.sh"
idle_sandbox

cases() {
  local status=0
  measure "default tab (Kelvo)" 125 "$build/bin/kelvo" || status=1
  measure "Sweep, Clear" 125 "$build/bin/idle-host" sweep clear || status=1
  measure "Sweep, Storm" 56 "$build/bin/idle-host" sweep storm || status=1
  measure "Pulse, Storm" 56 "$build/bin/idle-host" pulse storm || status=1
  return $status
}

echo "share of one core at idle over ${seconds} s, after ${settle} s"
# xvfb-run is a POSIX shell script, which drops exported functions: hand them over as text.
export build home settle seconds
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "$(declare -f); cases"
