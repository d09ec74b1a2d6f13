#!/usr/bin/env bash
# The launcher over time, with 100 games, under Xvfb with openbox:
# - reopen_growth_mb: how much the proportional set size (PSS) of the
#   launcher's process tree grows over opening and closing the settings
#   window and a game plug-in window (from the loopback test tools server)
#   SOAK_REOPENS times each, after a few openings of each to warm up; both
#   figures are taken once the tree is back to the processes it had when the
#   page had loaded (a closed window's view kept for the next window of its
#   kind, webhost/gtk/view_shelf.h, is let go after a minute; windows still
#   closing on a loaded machine keep their web process for a while) and has
#   been still for a few seconds; nothing else starts or ends meanwhile, so
#   the PSS of both figures is shared the same way, but for what the tree
#   shares with the X server: cairo's pool of window images in shared memory,
#   whose resident part grows with the drawing (any drawing, not per window)
#   up to the pool's fixed size, half of it the server's;
#   reopen_growth_alone_mb, printed before it: the same growth with each
#   resident page of the tree counted once (tree_alone), that pool whole;
#   (SOAK_ONLY=settings or plugin: that window only, to tell them apart);
# - idle_cpu_percent: the CPU time of the whole tree over IDLE_SECONDS of a
#   freshly started launcher left alone, in percent of one core.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
REOPENS=${SOAK_REOPENS:-200}
WARM_UP=${SOAK_WARM_UP:-5}
IDLE_SECONDS=${SOAK_IDLE_SECONDS:-30}

source bench/launcher_env.sh
ensure_display "$0" "$@"
begin_launcher_bench soak
make_program_folder "$work/prog" 100

server_pid=""
trap 'kill $server_pid 2>/dev/null; launcher_bench_cleanup' EXIT
python3 tests/tools_server/server.py 0 --check none --plugin close > "$work/server.out" 2>/dev/null &
server_pid=$!
for _ in $(seq 100); do grep -q '^PORT' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^PORT //p' "$work/server.out")
[[ -n $port ]] || { echo "the tools server did not start" >&2; exit 1; }

start() {  # starts the launcher with $work/script.js; sets launcher_pid
  rm -f "$work/result.ini"
  XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime VELTO_TOOLS_HOST=127.0.0.1 VELTO_TOOLS_PORT=$port \
    VELTO_TEST_SCRIPT=$work/script.js ${SOAK_WRAP:-} "$work/prog/Velto" >/dev/null 2>&1 &
  launcher_pid=$!
}
stop() {
  if [[ -n ${SOAK_WRAP:-} ]]; then  # a wrapper (heaptrack, valgrind): end the program the regular way
    pkill -TERM -f "$work/prog/Velto" 2>/dev/null || true
    wait "$launcher_pid" 2>/dev/null || true
  fi
  kill -9 "$launcher_pid" 2>/dev/null || true  # gone already after a wrapper's regular end
  wait "$launcher_pid" 2>/dev/null || true
  launcher_pid=""
  sleep 0.5
}
show_tree() {  # with SOAK_DEBUG set: each process of the tree, its PSS, its memory alone, its anonymous part
  [[ -n ${SOAK_DEBUG:-} ]] || return 0
  for p in $(tree_pids "$1"); do
    echo "  $p $(tr '\0' ' ' < /proc/"$p"/cmdline 2>/dev/null | cut -c1-70)" \
         "pss $(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null) KiB," \
         "alone $("$BUILD_DIR/bench/bench_tree_memory" "$p" 2>/dev/null) KiB," \
         "anonymous $(awk '/^Anonymous:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null) KiB"
  done
}

# Waits (at most SECONDS) until the tree has had at most COUNT processes
# for 5 s on end (a window opened last may not have its process yet).
settle() {  # COUNT SECONDS
  local n end=$((SECONDS + $2)) since=""
  while ((SECONDS < end)); do
    n=$(tree_pids "$launcher_pid" | wc -w)
    if ((n > $1)); then
      since=""
    elif [[ -z $since ]]; then
      since=$SECONDS
    elif ((SECONDS - since >= 5)); then
      return 0
    fi
    sleep 0.2
  done
  echo "the tree kept $n processes (more than $1): windows still open" >&2
}

# Idle CPU of a fresh launcher.
echo "if (location.href.slice(-3) === '104') window.addEventListener('load', function () {" \
     "window.external.SetConfigString('bench', 'loaded', '1', '$work/result.ini'); });" > "$work/script.js"
start
[[ -n $(wait_result loaded 60) ]] || { echo "the page did not load" >&2; exit 1; }
sleep 5
ticks0=$(tree_ticks "$launcher_pid")
sleep "$IDLE_SECONDS"
ticks1=$(tree_ticks "$launcher_pid")
hz=$(getconf CLK_TCK)
idle_cpu=$(awk -v t=$((ticks1 - ticks0)) -v hz="$hz" -v s="$IDLE_SECONDS" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
echo "idle over ${IDLE_SECONDS} s: $((ticks1 - ticks0)) ticks of 1/$hz s"
stop

# Reopening: the main page opens the settings window (modal: the call returns
# once it has closed itself) and then a plug-in window (which closes itself),
# one after the other; it reports each phase's end.
cat > "$work/script.js" <<JS
if (location.href.slice(-3) === '103') window.addEventListener('load', function () {
  setTimeout(function () { window.external.CloseWindow(); }, 0);
});
if (location.href.slice(-3) === '104') window.addEventListener('load', function () {
  function put(key, value) { window.external.SetConfigString('bench', key, String(value), '$work/result.ini'); }
  put('loaded', 1);
  function phase(name, count, next) {
    var settingsLeft = '${SOAK_ONLY:-}' === 'plugin' ? 0 : count;
    var pluginsLeft = '${SOAK_ONLY:-}' === 'settings' ? 0 : count;
    (function settings() {
      if (settingsLeft-- > 0) { window.external.web_OpenSetWnd(); setTimeout(settings, 20); return; }
      (function plugins() {
        if (pluginsLeft-- > 0) { window.external.OpenGamePlugin(); setTimeout(plugins, 400); return; }
        setTimeout(function () { put(name, 1); if (next) next(); }, 1500);
      })();
    })();
  }
  function when(key, then) {  // once the benchmark has written KEY=1 to go.ini
    var wait = setInterval(function () {
      if (window.external.GetConfigString('bench', key, '$work/go.ini') === '1') { clearInterval(wait); then(); }
    }, 100);
  }
  when('warm', function () {
    phase('warm', $WARM_UP, function () { when('go', function () { phase('soaked', $REOPENS); }); });
  });
});
JS
start
[[ -n $(wait_result loaded 60) ]] || { echo "the page did not load" >&2; exit 1; }
processes=$(tree_pids "$launcher_pid" | wc -w)  # before any window opens
printf '[bench]\nwarm=1\n' > "$work/go.ini"
[[ -n $(wait_result warm 300) ]] || { echo "the warm-up did not end" >&2; exit 1; }
settle "$processes" 150
sleep 3
before=$(tree_alone "$launcher_pid") before_pss=$(tree_pss "$launcher_pid")
show_tree "$launcher_pid"
printf '[bench]\nwarm=1\ngo=1\n' > "$work/go.ini"
[[ -n $(wait_result soaked $((REOPENS * 3 + 120))) ]] || { echo "the reopening did not end" >&2; exit 1; }
settle "$processes" 150
sleep 3
after=$(tree_alone "$launcher_pid") after_pss=$(tree_pss "$launcher_pid")
show_tree "$launcher_pid"
echo "after warm-up $((before / 1024)) MiB alone (pss $((before_pss / 1024)) MiB)," \
     "after $REOPENS reopenings of each window $((after / 1024)) MiB alone (pss $((after_pss / 1024)) MiB)"
stop

awk -v a="$after" -v b="$before" 'BEGIN { printf "reopen_growth_alone_mb: %.1f\n", (a - b) / 1024 }'
awk -v a="$after_pss" -v b="$before_pss" 'BEGIN { printf "reopen_growth_mb: %.1f\n", (a - b) / 1024 }'
echo "idle_cpu_percent: $idle_cpu"
