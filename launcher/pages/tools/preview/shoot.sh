#!/usr/bin/env bash
# shoot.sh PREVIEW_DIR PAGE QUERY OUT.png [WIDTHxHEIGHT]
# Screenshots one page of the preview in headless Chromium.
set -euo pipefail
dir=$1 page=$2 query=$3 out=$4 size=${5:-1000,600}
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --allow-file-access-from-files \
  --force-device-scale-factor=1 --window-size="$size" --virtual-time-budget=4000 \
  --screenshot="$out" "file://$dir/$page.html?folder=$dir/prog/&$query" >/dev/null 2>&1
