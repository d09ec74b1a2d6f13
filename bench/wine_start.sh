#!/usr/bin/env bash
# The first start of a freshly added Windows game (the mingw marker program
# of the tests): added from the real launcher's page under Xvfb, its own
# prefix prepared in the background, then clicked; from the click to the
# program running (its marker file written). Against, in the same round:
# - `wine marker.exe` from a terminal in a new (empty) prefix, which Wine
#   creates first: what a first start cost before prefixes were prepared;
# - `wine marker.exe` from a terminal in a prepared prefix: a later start.
# Every run starts with no Wine server running for its prefix (the launcher's
# preparation waits for its server to end; the terminal runs wait likewise).
# Each ratio is the median of the rounds' ratios; times are medians.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ROUNDS=${WINE_START_BENCH_ROUNDS:-3}

command -v wine >/dev/null || { echo "wine_start: Wine is not installed (scripts/setup)" >&2; exit 2; }
source bench/launcher_env.sh
ensure_display "$0" "$@"
[[ -x $BUILD_DIR/Velto/velto-session ]] || cmake --build "$BUILD_DIR" --target velto-session >/dev/null
cmake --build "$BUILD_DIR" --target wine_test_game >/dev/null
marker=$BUILD_DIR/tests/wine/marker_game.exe
[[ -f $marker ]] || { echo "wine_start: no marker program (mingw-w64 missing: scripts/setup)" >&2; exit 2; }
begin_launcher_bench wine-start

# Wine quiet and without Mono/Gecko prompts or menu entries, for all runs.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state HOME=$work/home
mkdir -p "$HOME"
for i in $(seq "$ROUNDS"); do
  for kind in new prepared launcher; do
    mkdir -p "$work/games/$kind$i"
    cp "$marker" "$work/games/$kind$i/game.exe"
  done
done

now_ms() { date +%s%3N; }
marker_ms() { stat -c %.3Y "$1/ran.txt" | tr -d . ; }

# wine game.exe in PREFIX from the game's folder: milliseconds to its marker.
terminal_run() {  # FOLDER PREFIX
  local start
  start=$(now_ms)
  (cd "$1" && WINEPREFIX=$2 wine game.exe >/dev/null 2>&1)
  WINEPREFIX=$2 wineserver -w
  echo $(($(marker_ms "$1") - start))
}

# The page adds game I when told (go I in control.ini), clicks it once its
# prefix is prepared, and reports the click's time and the game's end.
control=$work/control.ini
printf '[bench]\n' >"$control"
cat >"$work/script.js" <<JS
if (location.href.slice(-3) === '104')
  window.addEventListener('load', function () {
    var x = window.external, round = 1, result = '$work/result.ini';
    var prepared = OnGamePrepared, running = OnGameRunning;
    window.OnGamePrepared = function (id, ready) {
      prepared.apply(this, arguments);
      x.SetConfigString('bench', 'prepared' + round, String(ready), result);
      CheckGameId = String(id);
      x.SetConfigString('bench', 'clicked' + round, String(Date.now()), result);
      RunGame();
    };
    window.OnGameRunning = function (id, on) {
      running.apply(this, arguments);
      if (!on || on === '0') x.SetConfigString('bench', 'ended' + round++, '1', result);
    };
    setInterval(function () {
      if (x.GetConfigString('bench', 'go' + round, '$control') !== '1' ||
          x.GetConfigString('bench', 'added' + round, result) !== '') return;
      var path = '$work/games/launcher' + round + '/game.exe';
      AddMethod(path, '1', 'Game ' + round);
      var rec = gameRecord(x.GetConfigString('GameId', 'ids', '').split(',')[0]);
      x.SetConfigString('bench', 'added' + round, rec && rec.Launch ? rec.Launch.WinePrefix : 'none', result);
    }, 50);
  });
JS
prog=$work/prog
make_program_folder "$prog" 1
start_launcher "$prog"
sleep 5

new=() prepared=() launched=() vs_new=() vs_prepared=()
for i in $(seq "$ROUNDS"); do
  n=$(terminal_run "$work/games/new$i" "$work/prefix-new$i")
  # The prefix the run before created, its server ended: a prepared one.
  p=$(terminal_run "$work/games/prepared$i" "$work/prefix-new$i")
  echo "go$i=1" >>"$control"
  prefix=$(wait_result "added$i" 60)
  [[ -n $prefix && $prefix != none ]] || { echo "wine_start: the game got no prefix of its own ($prefix)" >&2; exit 1; }
  [[ $(wait_result "prepared$i" 300) == 1 ]] || { echo "wine_start: the prefix was not prepared" >&2; exit 1; }
  clicked=$(wait_result "clicked$i" 10)
  [[ -n $(wait_result "ended$i" 120) ]] || { echo "wine_start: the game did not end" >&2; exit 1; }
  l=$(($(marker_ms "$work/games/launcher$i") - clicked))
  WINEPREFIX=$prefix wineserver -w
  echo "round $i: new prefix $n ms, prepared prefix $p ms, launcher's first start $l ms"
  new+=("$n") prepared+=("$p") launched+=("$l")
  vs_new+=("$(awk -v a="$l" -v b="$n" 'BEGIN {printf "%.3f", a / b}')")
  vs_prepared+=("$(awk -v a="$l" -v b="$p" 'BEGIN {printf "%.3f", a / b}')")
done
echo "wine in a new prefix: $(printf '%s\n' "${new[@]}" | median) ms; in a prepared prefix:" \
  "$(printf '%s\n' "${prepared[@]}" | median) ms; the launcher's first start: $(printf '%s\n' "${launched[@]}" | median) ms"
echo "first_start_vs_new_prefix_ratio: $(printf '%s\n' "${vs_new[@]}" | median)"
echo "start_vs_prepared_wine_ratio: $(printf '%s\n' "${vs_prepared[@]}" | median)"
