# Sourced by the idle-cost scripts: the throw-away home with the stand-in engine, the readings
# of /proc/PID/stat, and one side-by-side measure of a program against the reference window.
# They read $build, $home, $settle and $seconds.

# A throw-away home in $home, removed on exit: the stand-in engine as `mo`, a runtime folder of
# its own (so Kelvo never hands over to another Kelvo of this user) and the web services on a
# closed local port (so nothing leaves the machine).
idle_sandbox() {
  home=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-idle-XXXXXX")
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/.local/bin" "$home/.mo-sim" "$home/.config/Kelvo" "$home/.runtime"
  chmod 700 "$home/.runtime"
  cp "$build/bin/mo-sim" "$home/.local/bin/mo"
  echo "kelvo idle sandbox" > "$home/.mo-sim/sandbox"
  echo '{"dialect": "current"}' > "$home/.mo-sim/scenario.json"
  local closed=http://127.0.0.1:9
  printf '[General]\nkelvo.weather.forecastAddress=%s\nkelvo.weather.geolocationAddress=%s\nkelvo.updates.catalogAddress=%s\n' \
    "$closed" "$closed" "$closed" > "$home/.config/Kelvo/Kelvo.conf"
}

# Runs a command in the sandbox, in the background, its output dropped.
idle_start() {
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/.runtime" QT_QPA_PLATFORM=xcb \
    "$@" >/dev/null 2>&1 &
}

# The fields of /proc/PID/stat after the name (which may hold spaces): the state is the first.
idle_fields() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  echo "${stat##*) }"
}

# utime + stime of a process, in clock ticks.
idle_ticks() {
  local f
  f=($(idle_fields "$1")) || return 1
  echo $((f[11] + f[12]))
}

# The ticks of a process's descendants so far: the children it reaped (cutime + cstime) and
# those still running, with theirs.
idle_child_ticks() {
  local f c child total
  f=($(idle_fields "$1")) || { echo 0; return; }
  total=$((f[13] + f[14]))
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    c=($(idle_fields "$child")) || continue
    total=$((total + c[11] + c[12] + $(idle_child_ticks "$child")))
  done
  echo "$total"
}

# "kelvo children reference": the ticks of the measured program, its descendants and the
# reference window now.
idle_reading() {
  echo "$(idle_ticks "$1") $(idle_child_ticks "$1") $(idle_ticks "$2")"
}

# idle_measure NAME GOAL PID REFERENCE: after the settle, the shares of one core over the
# measuring time of the program (apart from it its descendants: engine and tool runs) and of the
# reference window, and the ratio. GOAL "ratio" is ratio ≤ 2, "share" the program's share
# ≤ 0.1 %. False when the goal is missed.
idle_measure() {
  local name=$1 goal=$2 pid=$3 reference=$4 before after
  sleep "$settle"
  before=$(idle_reading "$pid" "$reference")
  sleep "$seconds"
  after=$(idle_reading "$pid" "$reference")
  awk -v name="$name" -v goal="$goal" -v before="$before" -v after="$after" \
    -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN {
    split(before, b, " "); split(after, a, " ");
    kp = 100 * (a[1] - b[1]) / hz / s; cp = 100 * (a[2] - b[2]) / hz / s;
    rp = 100 * (a[3] - b[3]) / hz / s;
    ratio = rp > 0 ? sprintf("%5.2f", kp / rp) : "  n/a";
    if (goal == "share") { met = kp <= 0.1; target = sprintf("Kelvo %5.2f %%  goal ≤ 0.1 %%", kp) }
    else { met = rp > 0 && kp / rp <= 2; target = sprintf("Kelvo %5.2f %%", kp) }
    printf "%-22s %s  children %5.2f %%  reference %5.2f %%  ratio %s%s\n", name, target, cp, rp,
      ratio, goal == "share" ? "" : "  goal ≤ 2";
    exit met ? 0 : 1 }'
}

# One case of idle-cost.sh: a name, the reference window's frame interval (ms), then the command
# to measure, started in the sandbox beside the reference window.
measure() {
  local name=$1 interval=$2
  shift 2
  idle_start "$@"
  local kelvo=$!
  QT_QPA_PLATFORM=xcb "$build/bin/reference-window" "$interval" >/dev/null 2>&1 &
  local reference=$! status=0
  idle_measure "$name" ratio $kelvo $reference || status=1
  kill $kelvo $reference
  wait $kelvo $reference 2>/dev/null || true
  return $status
}
