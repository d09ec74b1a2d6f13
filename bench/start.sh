#!/usr/bin/env bash
# The launcher's start against the floor of any WebKitGTK program, measured
# in alternating rounds of one run under Xvfb with openbox:
# - floor: bench_floor_view, a bare GTK window with one web view of the
#   engine's default settings loading one local page that lists the games;
# - the launcher with 100 games, and with 10,000 games.
# Start: from starting the process to the 7th game's name being in the page's
# text and two frames drawn after it (the page reports the time). Memory: the
# proportional set size (PSS: shared pages split between the processes that
# map them) of the process and all its descendants (web and network
# processes) after IDLE seconds. Medians of ROUNDS rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ROUNDS=${START_BENCH_ROUNDS:-5}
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

floor_pid=""
trap 'kill -9 $floor_pid 2>/dev/null; launcher_bench_cleanup' EXIT

# One start of KIND (floor, 100, 10000): sets started_ms and pss_kb.
measure() {
  local kind=$1 t0 t1
  t0=$(date +%s%3N)
  if [[ $kind == floor ]]; then
    XDG_RUNTIME_DIR=$work/runtime "$BUILD_DIR/bench/bench_floor_view" "$work/floor.html" "$work/floor.js" \
      > "$work/floor.out" 2>/dev/null &
    floor_pid=$!
    for _ in $(seq 600); do [[ -s $work/floor.out ]] && break; sleep 0.05; done
    t1=$(head -1 "$work/floor.out")
  else
    start_launcher "$work/prog$kind"
    t1=$(wait_result drawn 60)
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

declare -A starts pss
for round in $(seq "$ROUNDS"); do
  for kind in floor 100 10000; do
    measure "$kind"
    starts[$kind]+="$started_ms "
    pss[$kind]+="$pss_kb "
    echo "round $round $kind: drawn after $started_ms ms, pss $((pss_kb / 1024)) MiB"
  done
done

med() { printf '%s\n' $1 | median; }
floor_ms=$(med "${starts[floor]}") l100_ms=$(med "${starts[100]}") l10000_ms=$(med "${starts[10000]}")
floor_pss=$(med "${pss[floor]}") l100_pss=$(med "${pss[100]}")
echo "floor: drawn after $floor_ms ms, pss $((${floor_pss%.*} / 1024)) MiB"
echo "launcher, 100 games: drawn after $l100_ms ms, pss $((${l100_pss%.*} / 1024)) MiB"
echo "launcher, 10000 games: drawn after $l10000_ms ms"
awk -v a="$l100_ms" -v b="$floor_ms" 'BEGIN { printf "start_vs_floor_ratio: %.2f\n", a / b }'
awk -v a="$l100_pss" -v b="$floor_pss" 'BEGIN { printf "pss_vs_floor_ratio: %.2f\n", a / b }'
awk -v a="$l10000_ms" -v b="$l100_ms" 'BEGIN { printf "start_10000_vs_100_ratio: %.2f\n", a / b }'
