#!/usr/bin/env bash
# The launcher while its window is hidden in the tray, and how fast it comes
# back, with 100 games under Xvfb with openbox and a tray host of our own
# (bench_tray_host, the panel's part): the window is hidden and shown by
# clicks on its icon.
# - hidden_pss_mb, hidden_alone_mb: the proportional set size of the
#   launcher's process tree after TRAY_BENCH_HIDDEN (90) seconds hidden with
#   the launcher's own limit (a minute), and the same with each page counted
#   once (tree_alone: its PSS were nothing else running);
# - hidden_idle_cpu_percent: the tree's CPU time over the TRAY_BENCH_IDLE (30)
#   seconds after that, in percent of one core; hidden_wakeups_per_second,
#   printed before it: the tree's voluntary context switches per second
#   meanwhile (each timer that wakes a thread is one);
# - restore_vs_floor_ratio: from the click on the icon to the 7th game's name
#   drawn, for a window whose page was let go and whose launcher trimmed its
#   working set (a second launcher with a limit of TRAY_BENCH_LIMIT (3)
#   seconds, the same code path), against the
#   start of the bare WebKitGTK floor (bench_floor_view, as in start.sh)
#   measured next to it; restore_warm_vs_floor_ratio: the same for a window
#   hidden for less than the limit (nothing let go). Medians of the per-round
#   ratios of TRAY_BENCH_ROUNDS (5) rounds;
# - hide_show_growth_mb: how much the tree's PSS grows over TRAY_BENCH_CYCLES
#   (200) hides and shows of that second launcher, every tenth one past its
#   limit (the page let go and brought back), after a few to warm up; both
#   figures once the window is shown with its page and the tree has been
#   still for a few seconds; hide_show_growth_alone_mb, printed before the
#   headline figures: the same growth in the tree's memory alone, which
#   programs starting and ending elsewhere on the machine do not move.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
HIDDEN_SECONDS=${TRAY_BENCH_HIDDEN:-90}
IDLE_SECONDS=${TRAY_BENCH_IDLE:-30}
LIMIT=${TRAY_BENCH_LIMIT:-3}
ROUNDS=${TRAY_BENCH_ROUNDS:-5}
CYCLES=${TRAY_BENCH_CYCLES:-200}

source bench/launcher_env.sh
ensure_display "$0" "$@"
for tool in floor_view tray_host; do
  [[ -x $BUILD_DIR/bench/bench_$tool ]] || cmake --build "$BUILD_DIR" --target "bench_$tool" >/dev/null
done
begin_launcher_bench tray
make_program_folder "$work/prog" 100

# The tray host reads its clicks from a pipe (fd 3 here).
mkfifo "$work/host.in"
"$BUILD_DIR/bench/bench_tray_host" < "$work/host.in" > "$work/host.out" 2>&1 &
host_pid=$!
exec 3> "$work/host.in"
"$BUILD_DIR/bench/bench_wait_line" "$work/host.out" '^ready$' 10 >/dev/null || { echo "no tray host" >&2; exit 1; }
click() {  # clicks the icon and waits until it has taken the click
  local before
  before=$(grep -c '^activated$' "$work/host.out" || true)
  echo activate >&3
  for _ in $(seq 500); do
    (($(grep -c '^activated$' "$work/host.out" || true) > before)) && return 0
    sleep 0.01
  done
  echo "the icon did not take the click" >&2
  exit 1
}

# Reports, in the page, the time at which the 7th game's name is on screen
# and two frames have been drawn after it; again each time the page becomes
# visible (a window shown again without a new page).
drawn_script() {  # REPORT-STATEMENT (with TIME for the time)
  cat <<JS
(function () {
  function shown() {
    if (document.visibilityState !== 'visible') return false;
    var text = document.body ? document.body.innerText : '';
    return (' ' + text.replace(/\\s+/g, ' ') + ' ').indexOf(' 游戏7 ') >= 0;
  }
  function check() {
    if (!shown()) { if (document.visibilityState === 'visible') requestAnimationFrame(check); return; }
    requestAnimationFrame(function () { requestAnimationFrame(function () {
      var TIME = String(Date.now()); $1;
    }); });
  }
  check();
  document.addEventListener('visibilitychange', check);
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

floor_pid=""
trap '[[ -z $floor_pid ]] || kill -9 "$floor_pid" 2>/dev/null || true; exec 3>&-; kill "$host_pid" 2>/dev/null || true; launcher_bench_cleanup' EXIT

tree_switches() {  # voluntary context switches of every thread of the tree
  local n=0 s
  for p in $(tree_pids "$1"); do
    s=$(cat /proc/"$p"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}')
    n=$((n + ${s:-0}))
  done
  echo "$n"
}
tree_count() { tree_pids "$1" | wc -w; }
main_window() {  # the launcher's shown main window
  local w=""
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --pid "$1" --name '^星岚$' 2>/dev/null | head -1) || true
    [[ -n $w ]] && break
    sleep 0.1
  done
  echo "$w"
}
# Waits (at most SECONDS) until the tree has COUNT processes or fewer.
wait_count() {  # PID COUNT SECONDS
  local end=$((SECONDS + $3))
  while ((SECONDS < end)); do
    (($(tree_count "$1") <= $2)) && return 0
    sleep 0.2
  done
  return 1
}
start_and_wait() {  # starts the launcher (LAUNCHER_BENCH_ENV), waits for its page and its icon
  local items
  items=$(grep -c '^item ' "$work/host.out" || true)
  start_launcher "$work/prog"
  [[ -n $(wait_result drawn 90) ]] || { echo "the launcher's page was not drawn" >&2; exit 1; }
  window=$(main_window "$launcher_pid")
  [[ -n $window ]] || { echo "no main window" >&2; exit 1; }
  for _ in $(seq 200); do
    (($(grep -c '^item ' "$work/host.out" || true) > items)) && break
    sleep 0.05
  done
  (($(grep -c '^item ' "$work/host.out" || true) > items)) || { echo "the icon did not register" >&2; exit 1; }
  sleep 0.5
}
# Shows the window and prints the milliseconds until the page was drawn.
show_ms() {
  local t0 t1
  rm -f "$work/result.ini"
  t0=$(date +%s%3N)
  click
  t1=$(wait_result drawn 60)
  [[ -n $t1 ]] || { echo "the shown page was not drawn" >&2; exit 1; }
  echo $((t1 - t0))
}
floor_ms() {
  local t0 t1 out
  # A file of its own: an engine process of the last round's floor, still
  # ending, may yet write to the one it was given.
  out=$work/floor-$(date +%s%N).out
  t0=$(date +%s%3N)
  XDG_RUNTIME_DIR=$work/runtime "$BUILD_DIR/bench/bench_floor_view" "$work/floor.html" "$work/floor.js" \
    > "$out" 2>/dev/null &
  floor_pid=$!
  t1=$("$BUILD_DIR/bench/bench_wait_line" "$out" '^[0-9]+$' 90) || true
  kill -9 "$floor_pid" 2>/dev/null; wait "$floor_pid" 2>/dev/null || true
  floor_pid=""
  [[ -n $t1 ]] || { echo "the floor was not drawn" >&2; exit 1; }
  sleep 0.5
  echo $((t1 - t0))
}
hide() { click; }

# Memory and CPU while hidden, with the launcher's own limit.
LAUNCHER_BENCH_ENV="" start_and_wait
shown_count=$(tree_count "$launcher_pid")
sleep 3
shown_pss=$(tree_pss "$launcher_pid")
hide
sleep "$HIDDEN_SECONDS"
hidden_pss=$(tree_pss "$launcher_pid") hidden_alone=$(tree_alone "$launcher_pid")
hidden_count=$(tree_count "$launcher_pid")
ticks0=$(tree_ticks "$launcher_pid") switches0=$(tree_switches "$launcher_pid")
sleep "$IDLE_SECONDS"
ticks1=$(tree_ticks "$launcher_pid") switches1=$(tree_switches "$launcher_pid")
hz=$(getconf CLK_TCK)
idle_cpu=$(awk -v t=$((ticks1 - ticks0)) -v hz="$hz" -v s="$IDLE_SECONDS" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
wakeups=$(awk -v n=$((switches1 - switches0)) -v s="$IDLE_SECONDS" 'BEGIN { printf "%.1f", n / s }')
echo "shown: $shown_count processes, pss $((shown_pss / 1024)) MiB;" \
     "after ${HIDDEN_SECONDS} s hidden: $hidden_count processes, pss $((hidden_pss / 1024)) MiB" \
     "($((hidden_alone / 1024)) MiB alone)"
kill -9 "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null || true
launcher_pid=""
sleep 0.5

# Coming back, against the floor's start in the same round.
LAUNCHER_BENCH_ENV="VELTO_TEST_HIDDEN_SECONDS=$LIMIT" start_and_wait
shown_count=$(tree_count "$launcher_pid")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
r_cold="" r_warm=""
cold_back() {  # hides past the limit (the tree down to the launcher alone, trimmed), then shows
  hide
  wait_count "$launcher_pid" 1 60 || { echo "the hidden page was not let go" >&2; exit 1; }
  # The launcher trims itself the limit's seconds after the page went.
  sleep $((LIMIT + 1))
  show_ms
}
warm_back() {  # hides for less than the limit, then shows
  hide
  sleep 1
  show_ms
}
for round in $(seq "$ROUNDS"); do
  ms_floor=$(floor_ms)
  ms_cold=$(cold_back)
  ms_warm=$(warm_back)
  echo "round $round: floor drawn after $ms_floor ms; shown again after $ms_cold ms (page let go)," \
       "$ms_warm ms (page kept)"
  r_cold+="$(ratio "$ms_cold" "$ms_floor") " r_warm+="$(ratio "$ms_warm" "$ms_floor") "
done

# Hiding and showing over and over.
settled() {  # the tree's PSS and memory alone once it is back to its shown processes and still
  wait_count "$launcher_pid" "$shown_count" 60 || true
  sleep 3
  echo "$(tree_pss "$launcher_pid") $(tree_alone "$launcher_pid")"
}
for _ in $(seq 3); do cold_back >/dev/null; warm_back >/dev/null; done
read -r pss_before alone_before < <(settled)
for cycle in $(seq "$CYCLES"); do
  if ((cycle % 10 == 0)); then cold_back >/dev/null; else warm_back >/dev/null; fi
done
read -r pss_after alone_after < <(settled)
kill -9 "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null || true
launcher_pid=""
echo "hide and show: pss $((pss_before / 1024)) MiB before $CYCLES cycles, $((pss_after / 1024)) MiB after" \
     "($((alone_before / 1024)) MiB and $((alone_after / 1024)) MiB alone)"
echo "per-round ratios, page let go: $r_cold; page kept: $r_warm"

med() { printf '%s\n' $1 | median; }
echo "hidden_wakeups_per_second: $wakeups"
awk -v a="$alone_after" -v b="$alone_before" 'BEGIN { printf "hide_show_growth_alone_mb: %.1f\n", (a - b) / 1024 }'
awk -v k="$hidden_pss" 'BEGIN { printf "hidden_pss_mb: %.1f\n", k / 1024 }'
awk -v k="$hidden_alone" 'BEGIN { printf "hidden_alone_mb: %.1f\n", k / 1024 }'
echo "hidden_idle_cpu_percent: $idle_cpu"
printf 'restore_vs_floor_ratio: %.2f\n' "$(med "$r_cold")"
printf 'restore_warm_vs_floor_ratio: %.2f\n' "$(med "$r_warm")"
awk -v a="$pss_after" -v b="$pss_before" 'BEGIN { printf "hide_show_growth_mb: %.1f\n", (a - b) / 1024 }'
