#!/usr/bin/env bash
# The launcher's start: the time from starting the process to the main page
# having loaded (the page's load event; the window is shown on it), median of
# START_BENCH_ROUNDS runs, and the resident memory of the launcher and its web
# processes at idle with 100 games in the library (median too). Under Xvfb
# with openbox (started here when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ROUNDS=${START_BENCH_ROUNDS:-10}
IDLE_SECONDS=${START_BENCH_IDLE:-5}

source bench/launcher_env.sh
ensure_display "$0" "$@"
begin_launcher_bench start

# The program folder with a library of 100 games and the first-run guide done.
prog=$work/prog
make_program_folder "$prog" 100
cat > "$work/script.js" <<JS
if (location.href.slice(-3) === '104')
  window.addEventListener('load', function () {
    window.external.SetConfigString('bench', 'loaded', String(Date.now()), '$work/result.ini');
  });
JS

# Resident memory of a process and all its descendants, in KiB: the sum of
# their RSS (shared libraries counted in each) and of their PSS (shared pages
# split between the processes that map them).
tree_rss() {
  local pids=($1) i=0
  while ((i < ${#pids[@]})); do
    for c in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$c"); done
    i=$((i + 1))
  done
  local rss=0 pss=0
  for p in "${pids[@]}"; do
    kb=$(awk '/^VmRSS:/ {print $2}' /proc/"$p"/status 2>/dev/null || true)
    rss=$((rss + ${kb:-0}))
    kb=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || true)
    pss=$((pss + ${kb:-0}))
  done
  echo "$rss $pss"
}

starts=() rss=() pss=()
for round in $(seq "$ROUNDS"); do
  t0=$(date +%s%3N)
  start_launcher "$prog"
  t1=$(wait_result loaded 30)
  [[ -n $t1 ]] || { echo "round $round: the page did not load" >&2; exit 1; }
  starts+=($((t1 - t0)))
  sleep "$IDLE_SECONDS"
  read -r r p < <(tree_rss "$launcher_pid")
  rss+=("$r")
  pss+=("$p")
  echo "round $round: start ${starts[-1]} ms, rss $((r / 1024)) MiB, pss $((p / 1024)) MiB"
  kill -9 "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null || true
  launcher_pid=""
  sleep 0.5  # let the web processes notice and go
done

echo "idle_pss_mb: $(printf '%s\n' "${pss[@]}" | median | awk '{printf "%.0f", $1 / 1024}')"
echo "start_to_page_ms: $(printf '%s\n' "${starts[@]}" | median)"
echo "idle_rss_mb: $(printf '%s\n' "${rss[@]}" | median | awk '{printf "%.0f", $1 / 1024}')"
