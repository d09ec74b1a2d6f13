#!/usr/bin/env bash
# The page bridge's round trips with the real engine, under Xvfb when there
# is no display. Headline figures last: bridge_call_vs_raw_ratio and
# page_call_vs_raw_ratio (goal: bridge call <= 1.5x the raw round trip).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
[[ -x $BUILD_DIR/bench/bench_bridge ]] || cmake --build "$BUILD_DIR" --target bench_bridge >/dev/null
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- "$BUILD_DIR/bench/bench_bridge" 2>/dev/null
fi
exec "$BUILD_DIR/bench/bench_bridge"
