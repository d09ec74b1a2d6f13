#!/usr/bin/env bash
# "添加文件夹" over a tree of FOLDER_SCAN_FILES files (default 50,000: 2,000
# folders up to four deep, mostly data files, with games, installers and
# helpers among them) in the real launcher under Xvfb. While the launcher's
# worker scans, the page runs a 10 ms timer: the longest gap between its
# ticks is the longest time the page was held up (a scan on the UI thread
# would hold it for the whole scan). Figures: the scan's time to "done", that
# longest gap, and the longest gap of the same page left alone for
# FOLDER_SCAN_IDLE_MS before the scan (what the machine's load costs anyway).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
FILES=${FOLDER_SCAN_FILES:-50000}
IDLE_MS=${FOLDER_SCAN_IDLE_MS:-3000}

source bench/launcher_env.sh
ensure_display "$0" "$@"
begin_launcher_bench folder-scan

tree=$work/tree
python3 - "$tree" "$FILES" "$BUILD_DIR/tests/game_entry/pe/alpha32.exe" <<'PY'
import os, shutil, sys
root, total, pe = sys.argv[1], int(sys.argv[2]), sys.argv[3]
program = open(pe, "rb").read() if os.path.exists(pe) else b"MZ"
made = 0
for f in range(2000):
    folder = os.path.join(root, "pub%02d" % (f % 40), "game%04d" % f, "bin" if f % 2 else "", "x64" if f % 4 == 1 else "")
    os.makedirs(folder, exist_ok=True)
    per = total // 2000
    for i in range(per):
        if i == 0 and f % 10 == 0:
            name, data = "Game%04d.exe" % f, program
        elif i == 1 and f % 10 == 0:
            name, data = "unins000.exe", program
        elif i == 2 and f % 20 == 0:
            name, data = "UnityCrashHandler64.exe", program
        else:
            name, data = "data%05d.pak" % i, b"x"
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
        made += 1
print("tree: %d files in %s" % (made, root))
PY

cat > "$work/script.js" <<JS
if (location.href.slice(-3) === '104')
  window.addEventListener('load', function () {
    var clock = function () { return performance.now(); };
    // A 10 ms timer over a span of the page's life: the longest gap between
    // ticks, and the gaps over 50 ms (when, how long).
    function watch() {
      var w = { last: clock(), start: clock(), longest: 0, gaps: [] };
      w.timer = setInterval(function () {
        var now = clock();
        if (now - w.last > 50) w.gaps.push((w.last - w.start).toFixed(0) + '+' + (now - w.last).toFixed(0));
        w.longest = Math.max(w.longest, now - w.last);
        w.last = now;
      }, 10);
      return w;
    }
    setTimeout(function () {
      // The same page left alone for as long as a scan takes, for comparison
      // (on a busy machine the timer is late also with nothing to do).
      var idle = watch();
      setTimeout(function () {
        clearInterval(idle.timer);
        var scan = watch();
        var report = OnFolderScan;
        var arrivals = [];
        window.OnFolderScan = function (event, text) {
          arrivals.push(event.charAt(0) + (clock() - scan.start).toFixed(0));
          report.apply(this, arguments);
          if (event !== 'done') return;
          clearInterval(scan.timer);
          var counts = JSON.parse(text);
          var put = function (k, v) { window.external.SetConfigString('bench', k, v, '$work/result.ini'); };
          put('gaps', 'idle: ' + idle.gaps.join(' ') + ' scan: ' + scan.gaps.join(' ') + ' reports: ' + arrivals.join(' '));
          put('scan', (clock() - scan.start).toFixed(0) + ' ' + scan.longest.toFixed(1) + ' ' +
              idle.longest.toFixed(1) + ' ' + counts.entries + ' ' + counts.found + ' ' + counts.skipped +
              ' ' + \$('#wjj-list li').length);
        };
        startFolderScan('$tree');
      }, ${IDLE_MS});
    }, 1000);
  });
JS

prog=$work/prog
make_program_folder "$prog" 0
start_launcher "$prog"
result=$(wait_result scan 600)
[[ -n $result ]] || { echo "no result" >&2; exit 1; }
read -r ms stall idle entries found skipped rows <<<"$result"
echo "page held up over 50 ms (start ms + ms): $(wait_result gaps 5)"
echo "names read: $entries, games found: $found (rows shown: $rows), left out: $skipped"
echo "folder_scan_${FILES}_ms: $ms"
echo "idle_longest_page_stall_ms: $idle   (the page alone for ${IDLE_MS} ms)"
echo "folder_scan_longest_page_stall_ms: $stall"
