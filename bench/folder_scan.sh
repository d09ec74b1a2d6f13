#!/usr/bin/env bash
# "添加文件夹" over a tree of FOLDER_SCAN_FILES files (default 50,000: 2,000
# folders up to four deep, mostly data files, with games, installers and
# helpers among them) in the real launcher under Xvfb. While the launcher's
# worker scans, the page runs a 10 ms timer: the longest gap between its
# ticks is the longest time the page was held up (a scan on the UI thread
# would hold it for the whole scan). Figures: the scan's time to "done" and
# that longest gap.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
FILES=${FOLDER_SCAN_FILES:-50000}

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
    setTimeout(function () {
      var clock = function () { return performance.now(); };
      var last = clock(), longest = 0, start = clock();
      var timer = setInterval(function () {
        var now = clock();
        longest = Math.max(longest, now - last);
        last = now;
      }, 10);
      var report = OnFolderScan;
      window.OnFolderScan = function (event, text) {
        var begun = clock();
        report.apply(this, arguments);
        longest = Math.max(longest, clock() - begun);
        if (event !== 'done') return;
        clearInterval(timer);
        var counts = JSON.parse(text);
        window.external.SetConfigString('bench', 'scan',
            (clock() - start).toFixed(0) + ' ' + longest.toFixed(1) + ' ' + counts.entries + ' ' +
            counts.found + ' ' + counts.skipped + ' ' + \$('#wjj-list li').length, '$work/result.ini');
      };
      startFolderScan('$tree');
    }, 1000);
  });
JS

prog=$work/prog
make_program_folder "$prog" 0
start_launcher "$prog"
result=$(wait_result scan 600)
[[ -n $result ]] || { echo "no result" >&2; exit 1; }
read -r ms stall entries found skipped rows <<<"$result"
echo "names read: $entries, games found: $found (rows shown: $rows), left out: $skipped"
echo "folder_scan_${FILES}_ms: $ms"
echo "folder_scan_longest_page_stall_ms: $stall"
