#!/usr/bin/env bash
# The main page's RefreshData (rebuilding both lists from the library) with
# 100, 1,000 and 10,000 games, in the real launcher under Xvfb: the median of
# REFRESHES refreshes after the page has loaded, per library size; and typing
# in the search field: each keystroke of "youxi12", then clearing it, filters
# the grid (layout included), with the names' pinyin read beforehand.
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
      PrepareSearch(function () {
        var typed = 'youxi12', keys = [];
        for (var round = 0; round < 3; round++) {
          for (var k = 1; k <= typed.length; k++) keys.push(MeasureSearch(typed.slice(0, k)).toFixed(2));
          keys.push(MeasureSearch('').toFixed(2));
        }
        window.external.SetConfigString('bench', 'filter', keys.join(' '), '$work/result.ini');
      });
    }, 500);
  });
JS

declare -A ms filter
for games in 100 1000 10000; do
  prog=$work/prog$games
  make_program_folder "$prog" "$games"
  start_launcher "$prog"
  times=$(wait_result refresh 120)
  [[ -n $times ]] || { echo "$games games: no result" >&2; exit 1; }
  ms[$games]=$(printf '%s\n' $times | median)
  echo "refresh_${games}_ms: ${ms[$games]}   (each: $times)"
  keys=$(wait_result filter 120)
  [[ -n $keys ]] || { echo "$games games: no search result" >&2; exit 1; }
  filter[$games]=$(printf '%s\n' $keys | median)
  worst=$(printf '%s\n' $keys | sort -g | tail -1)
  echo "filter_${games}_ms: ${filter[$games]}   (worst $worst; each: $keys)"
  kill -9 "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null || true
  launcher_pid=""
  sleep 0.5
done

echo "refresh_10000_ms: ${ms[10000]}"
echo "filter_10000_ms: ${filter[10000]}"
awk -v a="${ms[10000]}" -v b="${ms[1000]}" 'BEGIN { printf "refresh_10000_vs_1000_ratio: %.1f\n", a / b }'
