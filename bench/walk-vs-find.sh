#!/usr/bin/env bash
# The Disk map's largest-files walk against find on the same warm tree of 200,000 files in
# 5,000 folders: both medians of five runs and their ratio (goal: the walk twice as fast).
set -euo pipefail
build=${1:-build-bench}
tree=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-walk-tree-XXXXXX")
trap 'rm -rf "$tree"' EXIT

walk() {
  KELVO_WALK_TREE="$tree" "$build/bin/bench_DiskWalk" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median"/ { print $3 }' # real time, in ms
}

# Builds the tree, then warms it for both.
KELVO_WALK_TREE="$tree" "$build/bin/bench_DiskWalk" --benchmark_min_time=0.01 >/dev/null 2>&1
find "$tree" -type f -printf '%s %p\n' >/dev/null

times=()
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  find "$tree" -type f -printf '%s %p\n' >/dev/null
  times+=($((($(date +%s%N) - start) / 1000)))
done
find_ms=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p | awk '{ printf "%.1f", $1 / 1000 }')
walk_ms=$(walk | awk '{ printf "%.1f", $1 }')
ratio=$(awk -v f="$find_ms" -v w="$walk_ms" 'BEGIN { printf "%.2f", f / w }')
printf '%-28s %10s ms\n' "find -printf (median)" "$find_ms"
printf '%-28s %10s ms\n' "largest-files walk (median)" "$walk_ms"
printf '%-28s %10s×   goal ≥ 1×, 2× as fast\n' "find / walk" "$ratio"
