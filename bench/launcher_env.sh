# Shared set-up of the benchmarks that run the real launcher (sourced):
# a display, a window manager, private folders, and a program folder with a
# library.

# ensure_display "$0" "$@": re-runs the benchmark under Xvfb (with its own
# session bus) when there is no display; builds the launcher when missing.
ensure_display() {
  if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" dbus-run-session -- "$@"
  fi
  [[ -x $BUILD_DIR/Velto/Velto ]] || cmake --build "$BUILD_DIR" --target Velto >/dev/null
  [[ -x $BUILD_DIR/bench/bench_tree_memory ]] || cmake --build "$BUILD_DIR" --target bench_tree_memory >/dev/null
  [[ -x $BUILD_DIR/bench/bench_wait_line ]] || cmake --build "$BUILD_DIR" --target bench_wait_line >/dev/null
}

# begin_launcher_bench NAME: a work folder ($work, removed at exit with the
# launcher and window manager still running), private config and runtime
# folders in it, and a window manager.
begin_launcher_bench() {
  work=$(mktemp -d "/tmp/velto-$1-bench-XXXXXX")
  launcher_pid="" wm_pid=""
  trap launcher_bench_cleanup EXIT
  start_window_manager
  # Idle means untouched: the pointer rests in a corner, over no window
  # (over the game lists the main page would load its drag support).
  xdotool mousemove 0 0 2>/dev/null || true
  mkdir -p "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
}

launcher_bench_cleanup() {
  [[ -n $launcher_pid ]] && kill -9 "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  rm -rf "$work"
}

# Starts openbox when no window manager runs; sets wm_pid ("" otherwise).
start_window_manager() {
  wm_pid=""
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
  fi
}

# make_program_folder DIR GAMES: a copy of the program folder holding a
# library of GAMES games, the first-run guide done and no update offers.
make_program_folder() {
  local prog=$1 games=$2
  mkdir -p "$prog"
  cp -r "$BUILD_DIR"/Velto/. "$prog"/
  python3 - "$prog" "$games" <<'PY'
import json, sys
prog, count = sys.argv[1], int(sys.argv[2])
games = {"Game%d" % i: {"Name": "游戏%d" % i, "Type": "1", "Path": "/opt/games/game%d.exe" % i,
                        "Img": "GamePic/pic%03d.png" % i} for i in range(1, count + 1)}
with open(prog + "/GameData.ini", "w", encoding="utf-8") as f:
    f.write("[GameData]\nData=%s\n[GameId]\nids=%s\n[LastRunId]\nids=1,2,3,4,5,6,7\n"
            % (json.dumps(games, ensure_ascii=False, separators=(",", ":")),
               ",".join(str(i) for i in range(1, count + 1))))
with open(prog + "/config.ini", "w") as f:
    f.write("[system]\nsetup=false\nupdate=2\n")
PY
}

# start_launcher PROG: starts PROG/Velto in the private folders with the
# benchmark's page script ($work/script.js) and the tools server on
# loopback port $tools_port (default 9: none reachable); sets launcher_pid.
# The script reports into $work/result.ini.
# LAUNCHER_BENCH_ENV: NAME=VALUE words given to the launcher only (to try an
# engine switch against the same floor).
start_launcher() {
  rm -f "$work/result.ini"
  XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime VELTO_TOOLS_HOST=127.0.0.1 VELTO_TOOLS_PORT=${tools_port:-9} \
    VELTO_TEST_SCRIPT=$work/script.js env ${LAUNCHER_BENCH_ENV:-} "$1/Velto" >/dev/null 2>&1 &
  launcher_pid=$!
}

# wait_result KEY SECONDS: prints the value the page reported for KEY, or
# nothing when it did not report within SECONDS. Waits without polling: a
# polling loop's forks would load the machine whose start is being timed.
wait_result() {
  local line
  line=$("$BUILD_DIR/bench/bench_wait_line" "$work/result.ini" "^$1=" "$2") || true
  echo "${line#"$1="}"
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# tree_pids PID: PID and all its descendants.
tree_pids() {
  local pids=($1) i=0
  while ((i < ${#pids[@]})); do
    for c in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$c"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}

# tree_pss PID: the proportional set size of the tree, in KiB. Shared pages
# are split between all processes of the machine that map them, so the figure
# drops when another program with the same libraries runs (on a shared
# machine, from one second to the next).
tree_pss() {
  local pss=0 kb
  for p in $(tree_pids "$1"); do
    kb=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || true)
    pss=$((pss + ${kb:-0}))
  done
  echo "$pss"
}

# tree_ticks PID: user + system clock ticks of the tree, the ended
# children's included.
tree_ticks() {
  local ticks=0 t
  for p in $(tree_pids "$1"); do
    t=$(awk '{print $14 + $15 + $16 + $17}' /proc/"$p"/stat 2>/dev/null || true)
    ticks=$((ticks + ${t:-0}))
  done
  echo "$ticks"
}

# tree_alone PID: the tree's resident memory with each page counted once, in
# KiB: its PSS as if no other program ran (bench_tree_memory); its PSS when
# the frame numbers cannot be read (no CAP_SYS_ADMIN).
tree_alone() {
  "$BUILD_DIR/bench/bench_tree_memory" $(tree_pids "$1") 2>/dev/null || tree_pss "$1"
}
