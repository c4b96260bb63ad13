#!/usr/bin/env bash
# Idle cost: Kelvo on its default tab, in a throw-away home with the stand-in engine, and beside
# it in the same X server the bare reference window. After a settle, reads each one's utime and
# stime from /proc/PID/stat over a measuring time and prints both shares of a core and their
# ratio. IDLE_SETTLE and IDLE_SECONDS change the 10 s settle and the 60 s measure.
set -euo pipefail
build=${1:-build-bench}
root=$(cd "$(dirname "$0")/.." && pwd)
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

run() {
  # CPU ticks (user + system) of a process.
  ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb "$build/bin/kelvo" >/dev/null 2>&1 &
  local kelvo=$!
  QT_QPA_PLATFORM=xcb "$build/bin/reference-window" 125 >/dev/null 2>&1 &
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
  local hz
  hz=$(getconf CLK_TCK)
  awk -v k=$((k1 - k0)) -v r=$((r1 - r0)) -v hz="$hz" -v s="$seconds" 'BEGIN {
    kp = 100 * k / hz / s; rp = 100 * r / hz / s;
    printf "Kelvo, default tab       %6.2f %% of a core\n", kp;
    printf "reference window         %6.2f %% of a core\n", rp;
    if (rp > 0) printf "ratio Kelvo / reference  %6.2f   goal ≤ 2\n", kp / rp;
    else printf "ratio Kelvo / reference     n/a   (the reference used no measurable time)\n";
    exit (rp > 0 && kp / rp <= 2) ? 0 : 1 }'
}
# xvfb-run is a POSIX shell script, which drops exported functions: hand the body over as text.
export build home settle seconds
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "$(declare -f run); run"
