#!/usr/bin/env bash
# The launcher's start against the floor of any WebKitGTK program, measured
# in alternating rounds of one run under Xvfb with openbox:
# - floor: bench_floor_view, a bare GTK window with one web view of the
#   engine's default settings loading one local page that lists the games;
# - the launcher with 100 games, and with 10,000 games; its web processes run
#   in the engine's sandbox (bubblewrap), the floor's do not (the engine's
#   default for this API). The launcher with 100 games is also started with
#   the sandbox's check failing (VELTO_TEST_BWRAP=/bin/false), which leaves
#   it out: start_unsandboxed_vs_floor_ratio shows what the sandbox costs.
# Start: from starting the process to the 7th game's name being in the page's
# text and two frames drawn after it (the page reports the time); besides the
# wall time, the CPU time (user + system) the process tree has spent by then,
# which load from other programs on the machine changes far less. Memory: the
# proportional set size (PSS: shared pages split between the processes that
# map them) of the process and all its descendants (web and network
# processes) after IDLE seconds; besides it, the tree's memory with each page
# counted once (tree_alone: its PSS were nothing else running, which other
# programs on the machine do not change). Each ratio is the median of the ratios of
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
# recent row) is shown and two frames have been drawn after it. Shown means on
# screen: the launcher's window is minimised until its page has loaded, and
# the engine still runs the page's frames then, unseen.
drawn_script() {  # REPORT-STATEMENT (with TIME for the time)
  cat <<JS
(function () {
  function shown() {
    if (document.visibilityState !== 'visible') return false;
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

# CPU time (user + system, waited-for children included) of a process and
# all its descendants, in milliseconds.
tree_cpu_ms() {
  local ticks=0 t
  for p in $(tree_pids "$1"); do
    t=$(awk '{print $14 + $15 + $16 + $17}' /proc/"$p"/stat 2>/dev/null || true)
    ticks=$((ticks + ${t:-0}))
  done
  echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

floor_pid=""
trap 'kill -9 $floor_pid 2>/dev/null; launcher_bench_cleanup' EXIT

# One start of KIND (floor, 100, 10000, 100u: 100 games without the sandbox):
# sets started_ms, cpu_ms, pss_kb and alone_kb (tree_alone).
measure() {
  local kind=$1 t0 t1
  t0=$(date +%s%3N)
  if [[ $kind == floor ]]; then
    XDG_RUNTIME_DIR=$work/runtime "$BUILD_DIR/bench/bench_floor_view" "$work/floor.html" "$work/floor.js" \
      > "$work/floor.out" 2>/dev/null &
    floor_pid=$!
    # Only the report's line counts: the engine's processes share the
    # program's standard output and may print there too. A loaded machine
    # may take long.
    t1=$("$BUILD_DIR/bench/bench_wait_line" "$work/floor.out" '^[0-9]+$' 90) || true
    cpu_ms=$(tree_cpu_ms "$floor_pid")
  else
    local games=${kind%u} extra=${LAUNCHER_BENCH_ENV:-}
    [[ $kind == *u ]] && extra+=" VELTO_TEST_BWRAP=/bin/false"
    LAUNCHER_BENCH_ENV=$extra start_launcher "$work/prog$games"
    t1=$(wait_result drawn 90)
    cpu_ms=$(tree_cpu_ms "$launcher_pid")
  fi
  [[ -n $t1 ]] || { echo "$kind: the page was not drawn" >&2; exit 1; }
  started_ms=$((t1 - t0))
  sleep "$IDLE_SECONDS"
  if [[ $kind == floor ]]; then
    pss_kb=$(tree_pss "$floor_pid") alone_kb=$(tree_alone "$floor_pid")
    kill -9 "$floor_pid" 2>/dev/null; wait "$floor_pid" 2>/dev/null || true
    floor_pid=""
  else
    pss_kb=$(tree_pss "$launcher_pid") alone_kb=$(tree_alone "$launcher_pid")
    kill -9 "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null || true
    launcher_pid=""
  fi
  sleep 0.5  # let the web processes notice and go
}

declare -A starts cpus pss alone
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
for round in $(seq "$ROUNDS"); do
  for kind in floor 100 10000 100u; do
    measure "$kind"
    starts[$kind]+="$started_ms " cpus[$kind]+="$cpu_ms " pss[$kind]+="$pss_kb " alone[$kind]+="$alone_kb "
    declare "ms_$kind=$started_ms" "cpu_$kind=$cpu_ms" "pss_$kind=$pss_kb" "alone_$kind=$alone_kb"
    echo "round $round $kind: drawn after $started_ms ms ($cpu_ms ms CPU), pss $((pss_kb / 1024)) MiB" \
         "($((alone_kb / 1024)) MiB alone)"
  done
  r_start+="$(ratio "$ms_100" "$ms_floor") " r_cpu+="$(ratio "$cpu_100" "$cpu_floor") "
  r_unsandboxed+="$(ratio "$ms_100u" "$ms_floor") "
  r_pss+="$(ratio "$pss_100" "$pss_floor") " r_alone+="$(ratio "$alone_100" "$alone_floor") "
  r_10k+="$(ratio "$ms_10000" "$ms_100") " r_10k_cpu+="$(ratio "$cpu_10000" "$cpu_100") "
done

med() { printf '%s\n' $1 | median; }
mib() { echo $(($(med "$1" | cut -d. -f1) / 1024)); }
echo "floor: drawn after $(med "${starts[floor]}") ms ($(med "${cpus[floor]}") ms CPU)," \
     "pss $(mib "${pss[floor]}") MiB ($(mib "${alone[floor]}") MiB alone)"
echo "launcher, 100 games: drawn after $(med "${starts[100]}") ms ($(med "${cpus[100]}") ms CPU)," \
     "pss $(mib "${pss[100]}") MiB ($(mib "${alone[100]}") MiB alone)"
echo "launcher, 10000 games: drawn after $(med "${starts[10000]}") ms ($(med "${cpus[10000]}") ms CPU)"
echo "launcher, 100 games, no sandbox: drawn after $(med "${starts[100u]}") ms ($(med "${cpus[100u]}") ms CPU)," \
     "pss $(mib "${pss[100u]}") MiB"
echo "per-round start ratios: $r_start"
echo "per-round CPU ratios: $r_cpu"
printf 'start_cpu_vs_floor_ratio: %.2f\n' "$(med "$r_cpu")"
printf 'start_10000_vs_100_cpu_ratio: %.2f\n' "$(med "$r_10k_cpu")"
printf 'memory_alone_vs_floor_ratio: %.2f\n' "$(med "$r_alone")"
printf 'start_unsandboxed_vs_floor_ratio: %.2f\n' "$(med "$r_unsandboxed")"
printf 'start_vs_floor_ratio: %.2f\n' "$(med "$r_start")"
printf 'pss_vs_floor_ratio: %.2f\n' "$(med "$r_pss")"
printf 'start_10000_vs_100_ratio: %.2f\n' "$(med "$r_10k")"
