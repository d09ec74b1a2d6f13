#!/usr/bin/env bash
# The launcher's start against the floor of any WebKitGTK program, measured
# in alternating rounds of one run under Xvfb with openbox:
# - floor: bench_floor_view, a bare GTK window with one web view of the
#   engine's default settings loading one local page that lists the games;
# - the launcher with 100 games, and with 10,000 games.
# Start: from starting the process to the 7th game's name being in the page's
# text and two frames drawn after it (the page reports the time); besides the
# wall time, the CPU time (user + system) the process tree has spent by then,
# which load from other programs on the machine changes far less. Memory: the
# proportional set size (PSS: shared pages split between the processes that
# map them) of the process and all its descendants (web and network
# processes) after IDLE seconds. Each ratio is the median of the ratios of
# each round (a launcher start against the floor's start next to it, under
# the same load); the times printed are medians of ROUNDS rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ROUNDS=${START_BENCH_ROUNDS:-7}
IDLE_SECONDS=${START_BENCH_IDLE:-5}

source bench/launcher_env.sh
ensure_display "$0" "$@"
[[ -x $BUILD_DIR/bench/bench_floor_view ]] || cmake --build "$BUILD_DIR" --target bench_floor_view >/dev/null
begin_launcher_bench start

make_program_folder "$work/prog100" 100
make_program_folder "$work/prog10000" 10000

# Reports, in the page, the time at which the 7th game's name (游戏7, in the
# recent row) is shown and two frames have been drawn after it.
drawn_script() {  # REPORT-STATEMENT (with TIME for the time)
  cat <<JS
(function () {
  function shown() {
    var text = document.body ? document.body.innerText : '';
    return (' ' + text.replace(/\\s+/g, ' ') + ' ').indexOf(' 游戏7 ') >= 0;
  }
  function check() {
    if (!shown()) { requestAnimationFrame(check); return; }
    requestAnimationFrame(function () { requestAnimationFrame(function () {
      var TIME = String(Date.now()); $1;
    }); });
  }
  check();
})();
JS
}
{ echo "if (location.href.slice(-3) === '104')"; \
  drawn_script "window.external.SetConfigString('bench', 'drawn', TIME, '$work/result.ini')"; } > "$work/script.js"
drawn_script "window.webkit.messageHandlers.report.postMessage(TIME)" > "$work/floor.js"
python3 - "$work/floor.html" <<'PY'
import sys
items = "".join("<li>游戏%d</li>" % i for i in range(1, 101))
open(sys.argv[1], "w", encoding="utf-8").write(
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>floor</title></head>"
    "<body><ul>%s</ul></body></html>" % items)
PY

# PSS of a process and all its descendants, in KiB.
tree_pss() {
  local pids=($1) i=0 pss=0 kb
  while ((i < ${#pids[@]})); do
    for c in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$c"); done
    i=$((i + 1))
  done
  for p in "${pids[@]}"; do
    kb=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || true)
    pss=$((pss + ${kb:-0}))
  done
  echo "$pss"
}

# CPU time (user + system, waited-for children included) of a process and
# all its descendants, in milliseconds.
tree_cpu_ms() {
  local pids=($1) i=0 ticks=0 t
  while ((i < ${#pids[@]})); do
    for c in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$c"); done
    i=$((i + 1))
  done
  for p in "${pids[@]}"; do
    t=$(awk '{print $14 + $15 + $16 + $17}' /proc/"$p"/stat 2>/dev/null || true)
    ticks=$((ticks + ${t:-0}))
  done
  echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

floor_pid=""
trap 'kill -9 $floor_pid 2>/dev/null; launcher_bench_cleanup' EXIT

# One start of KIND (floor, 100, 10000): sets started_ms, cpu_ms and pss_kb.
measure() {
  local kind=$1 t0 t1
  t0=$(date +%s%3N)
  if [[ $kind == floor ]]; then
    XDG_RUNTIME_DIR=$work/runtime "$BUILD_DIR/bench/bench_floor_view" "$work/floor.html" "$work/floor.js" \
      > "$work/floor.out" 2>/dev/null &
    floor_pid=$!
    for _ in $(seq 600); do [[ -s $work/floor.out ]] && break; sleep 0.05; done
    t1=$(head -1 "$work/floor.out")
    cpu_ms=$(tree_cpu_ms "$floor_pid")
  else
    start_launcher "$work/prog$kind"
    t1=$(wait_result drawn 60)
    cpu_ms=$(tree_cpu_ms "$launcher_pid")
  fi
  [[ -n $t1 ]] || { echo "$kind: the page was not drawn" >&2; exit 1; }
  started_ms=$((t1 - t0))
  sleep "$IDLE_SECONDS"
  if [[ $kind == floor ]]; then
    pss_kb=$(tree_pss "$floor_pid")
    kill -9 "$floor_pid" 2>/dev/null; wait "$floor_pid" 2>/dev/null || true
    floor_pid=""
  else
    pss_kb=$(tree_pss "$launcher_pid")
    kill -9 "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null || true
    launcher_pid=""
  fi
  sleep 0.5  # let the web processes notice and go
}

declare -A starts cpus pss
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
for round in $(seq "$ROUNDS"); do
  for kind in floor 100 10000; do
    measure "$kind"
    starts[$kind]+="$started_ms " cpus[$kind]+="$cpu_ms " pss[$kind]+="$pss_kb "
    declare "ms_$kind=$started_ms" "cpu_$kind=$cpu_ms" "pss_$kind=$pss_kb"
    echo "round $round $kind: drawn after $started_ms ms ($cpu_ms ms CPU), pss $((pss_kb / 1024)) MiB"
  done
  r_start+="$(ratio "$ms_100" "$ms_floor") " r_cpu+="$(ratio "$cpu_100" "$cpu_floor") "
  r_pss+="$(ratio "$pss_100" "$pss_floor") "
  r_10k+="$(ratio "$ms_10000" "$ms_100") " r_10k_cpu+="$(ratio "$cpu_10000" "$cpu_100") "
done

med() { printf '%s\n' $1 | median; }
echo "floor: drawn after $(med "${starts[floor]}") ms ($(med "${cpus[floor]}") ms CPU), pss $(($(med "${pss[floor]}" | cut -d. -f1) / 1024)) MiB"
echo "launcher, 100 games: drawn after $(med "${starts[100]}") ms ($(med "${cpus[100]}") ms CPU), pss $(($(med "${pss[100]}" | cut -d. -f1) / 1024)) MiB"
echo "launcher, 10000 games: drawn after $(med "${starts[10000]}") ms ($(med "${cpus[10000]}") ms CPU)"
echo "per-round start ratios: $r_start"
echo "per-round CPU ratios: $r_cpu"
printf 'start_cpu_vs_floor_ratio: %.2f\n' "$(med "$r_cpu")"
printf 'start_10000_vs_100_cpu_ratio: %.2f\n' "$(med "$r_10k_cpu")"
printf 'start_vs_floor_ratio: %.2f\n' "$(med "$r_start")"
printf 'pss_vs_floor_ratio: %.2f\n' "$(med "$r_pss")"
printf 'start_10000_vs_100_ratio: %.2f\n' "$(med "$r_10k")"
