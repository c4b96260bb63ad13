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

home=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-idle-XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.local/bin" "$home/.mo-sim"
cp "$build/bin/mo-sim" "$home/.local/bin/mo"
echo "kelvo idle sandbox" > "$home/.mo-sim/sandbox"
echo '{"dialect": "current"}' > "$home/.mo-sim/scenario.json"

# One case: a name, the reference window's frame interval (ms), then the command to measure.
measure() {
  local name=$1 interval=$2
  shift 2
  ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb "$@" >/dev/null 2>&1 &
  local kelvo=$!
  QT_QPA_PLATFORM=xcb "$build/bin/reference-window" "$interval" >/dev/null 2>&1 &
  local reference=$!
  sleep "$settle"
  local k0 r0 k1 r1
  k0=$(ticks $kelvo)
  r0=$(ticks $reference)
  sleep "$seconds"
  k1=$(ticks $kelvo)
  r1=$(ticks $reference)
  kill $kelvo $reference
  wait $kelvo $reference 2>/dev/null || true
  awk -v name="$name" -v k=$((k1 - k0)) -v r=$((r1 - r0)) -v hz="$(getconf CLK_TCK)" \
    -v s="$seconds" 'BEGIN {
    kp = 100 * k / hz / s; rp = 100 * r / hz / s;
    if (rp > 0) printf "%-22s Kelvo %5.2f %%  reference %5.2f %%  ratio %5.2f  goal ≤ 2\n", name, kp, rp, kp / rp;
    else printf "%-22s Kelvo %5.2f %%  reference %5.2f %%  ratio n/a\n", name, kp, rp;
    exit (rp > 0 && kp / rp <= 2) ? 0 : 1 }'
}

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
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "$(declare -f measure cases); cases"
