#!/usr/bin/env bash
# The main page's RefreshData (rebuilding both lists from the library) with
# 100, 1,000 and 10,000 games, in the real launcher under Xvfb: the median of
# REFRESHES refreshes after the page has loaded, per library size.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
REFRESHES=${LIBRARY_BENCH_REFRESHES:-7}

source bench/launcher_env.sh
ensure_display "$0" "$@"
begin_launcher_bench library

# After the load, each refresh is timed by the page's MeasureRefresh; the
# times go to a result file through the page's own bridge.
cat > "$work/script.js" <<JS
if (location.href.slice(-3) === '104')
  window.addEventListener('load', function () {
    setTimeout(function () {
      var times = [];
      for (var i = 0; i < $REFRESHES; i++) times.push(MeasureRefresh().toFixed(2));
      window.external.SetConfigString('bench', 'refresh', times.join(' '), '$work/result.ini');
    }, 500);
  });
JS

declare -A ms
for games in 100 1000 10000; do
  prog=$work/prog$games
  make_program_folder "$prog" "$games"
  start_launcher "$prog"
  times=$(wait_result refresh 120)
  [[ -n $times ]] || { echo "$games games: no result" >&2; exit 1; }
  ms[$games]=$(printf '%s\n' $times | median)
  echo "refresh_${games}_ms: ${ms[$games]}   (each: $times)"
  kill -9 "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null || true
  launcher_pid=""
  sleep 0.5
done

echo "refresh_10000_ms: ${ms[10000]}"
awk -v a="${ms[10000]}" -v b="${ms[1000]}" 'BEGIN { printf "refresh_10000_vs_1000_ratio: %.1f\n", a / b }'
