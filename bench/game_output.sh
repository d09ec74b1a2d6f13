#!/usr/bin/env bash
# A game that writes GAME_OUTPUT_MB_PER_S (default 100) MB a second to its
# standard output for GAME_OUTPUT_SECONDS (default 10), started from the real
# launcher's page under Xvfb. The launcher reads the output on a thread of
# the game's log, which keeps the first 1 MiB only. While the game runs, the
# page runs a 10 ms timer: its longest gap is the longest time the page was
# held up. Figures: that gap, the gap of the same page left alone for as long
# before (what the machine's load costs anyway), the game's run time against
# the same program writing to /dev/null, and the log's size against its cap.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RATE=${GAME_OUTPUT_MB_PER_S:-100}
SECONDS_RUN=${GAME_OUTPUT_SECONDS:-10}

source bench/launcher_env.sh
ensure_display "$0" "$@"
[[ -x $BUILD_DIR/Velto/velto-session ]] || cmake --build "$BUILD_DIR" --target velto-session >/dev/null
begin_launcher_bench game-output

# The game: 1 MB writes, paced to the rate; its run time in milliseconds
# goes to the file named by its first argument.
game=$work/game/noisy.py
mkdir -p "$work/game"
cat > "$game" <<PY
#!/usr/bin/env python3
import os, sys, time
chunk = b"x" * (1 << 20)
start = time.monotonic()
for i in range($RATE * $SECONDS_RUN):
    due = start + i / $RATE
    now = time.monotonic()
    if due > now:
        time.sleep(due - now)
    os.write(1, chunk)
with open(sys.argv[1], "w") as out:
    out.write("%d" % ((time.monotonic() - start) * 1000))
PY
chmod +x "$game"
"$game" "$work/alone-ms" >/dev/null
alone=$(cat "$work/alone-ms")

cat > "$work/script.js" <<JS
if (location.href.slice(-3) === '104')
  window.addEventListener('load', function () {
    var clock = function () { return performance.now(); };
    function watch() {
      var w = { last: clock(), longest: 0 };
      w.timer = setInterval(function () {
        var now = clock();
        w.longest = Math.max(w.longest, now - w.last);
        w.last = now;
      }, 10);
      return w;
    }
    setTimeout(function () {
      var idle = watch();
      setTimeout(function () {
        clearInterval(idle.timer);
        var run = watch();
        var told = OnGameRunning;
        window.OnGameRunning = function (id, running) {
          told.apply(this, arguments);
          if (running) return;
          clearInterval(run.timer);
          window.external.SetConfigString('bench', 'run', run.longest.toFixed(1) + ' ' + idle.longest.toFixed(1),
                                          '$work/result.ini');
        };
        window.external.web_RunGame('1', '$game', JSON.stringify({ Args: '$work/launched-ms' }));
      }, ${SECONDS_RUN}000);
    }, 1000);
  });
JS

prog=$work/prog
make_program_folder "$prog" 1
XDG_STATE_HOME=$work/state start_launcher "$prog"
result=$(wait_result run $((SECONDS_RUN * 6 + 60)))
[[ -n $result ]] || { echo "no result" >&2; exit 1; }
read -r stall idle <<<"$result"
launched=$(cat "$work/launched-ms")
log=$work/state/Tavoro/Velto/logs/Game1.log
size=$(stat -c %s "$log")
echo "game run time: ${launched} ms under the launcher, ${alone} ms alone; log: $size bytes"
echo "idle_longest_page_stall_ms: $idle   (the page alone for ${SECONDS_RUN} s)"
echo "game_output_longest_page_stall_ms: $stall"
echo "game_output_run_time_vs_alone_ratio: $(awk -v a="$launched" -v b="$alone" 'BEGIN {printf "%.2f", a / b}')"
echo "game_log_size_vs_cap_ratio: $(awk -v s="$size" 'BEGIN {printf "%.3f", s / 1048576}')"
