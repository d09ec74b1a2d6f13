#!/usr/bin/env bash
# The main page's RefreshData (rebuilding both lists from the library) with
# 100, 1,000 and 10,000 games, in the real launcher under Xvfb: the median of
# REFRESHES refreshes after the page has loaded, per library size; and typing
# in the search field: each keystroke of "youxi12", then clearing it, filters
# the grid (layout included), with the names' pinyin read beforehand; then
# sorting the grid (by name, play time, manual order) and switching to the
# list view and back, each with its layout.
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
        var sorts = [], views = [];
        for (var r = 0; r < 3; r++) {
          sorts.push(MeasureSort('name').toFixed(2), MeasureSort('playTime').toFixed(2),
                     MeasureSort('manual').toFixed(2));
          views.push(MeasureViewSwitch(true).toFixed(2), MeasureViewSwitch(false).toFixed(2));
        }
        window.external.SetConfigString('bench', 'sort', sorts.join(' '), '$work/result.ini');
        window.external.SetConfigString('bench', 'view', views.join(' '), '$work/result.ini');
      });
    }, 500);
  });
JS

declare -A ms filter sort_ms view_ms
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
  sorts=$(wait_result sort 120)
  [[ -n $sorts ]] || { echo "$games games: no sort result" >&2; exit 1; }
  sort_ms[$games]=$(printf '%s\n' $sorts | median)
  echo "sort_${games}_ms: ${sort_ms[$games]}   (name, play time, manual; each: $sorts)"
  views=$(wait_result view 120)
  [[ -n $views ]] || { echo "$games games: no view result" >&2; exit 1; }
  view_ms[$games]=$(printf '%s\n' $views | median)
  echo "list_view_${games}_ms: ${view_ms[$games]}   (to the list and back; each: $views)"
  kill -9 "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null || true
  launcher_pid=""
  sleep 0.5
done

echo "refresh_10000_ms: ${ms[10000]}"
echo "filter_10000_ms: ${filter[10000]}"
echo "sort_10000_ms: ${sort_ms[10000]}"
echo "list_view_10000_ms: ${view_ms[10000]}"
awk -v a="${ms[10000]}" -v b="${ms[1000]}" 'BEGIN { printf "refresh_10000_vs_1000_ratio: %.1f\n", a / b }'
