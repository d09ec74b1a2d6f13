#!/usr/bin/env bash
# The downloader against `curl -o` on a 1 GiB file served by a loopback nginx
# started here (own config, 127.0.0.1, a free port). Alternating runs; the
# medians give throughput (size / wall time) and CPU (user + system) ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ROUNDS=${DOWNLOAD_BENCH_ROUNDS:-3}
SIZE_MIB=${DOWNLOAD_BENCH_MIB:-1024}
bench="$BUILD_DIR/bench/bench_download"
[[ -x $bench ]] || cmake --build "$BUILD_DIR" --target bench_download >/dev/null

work=$(mktemp -d /tmp/velto-download-bench-XXXXXX)
nginx_pid=""
cleanup() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir -p "$work/www" "$work/tmp" "$work/out"
head -c "$((SIZE_MIB << 20))" /dev/urandom > "$work/www/big.bin"
chmod 644 "$work/www/big.bin"
sync  # the source's write-back must not fall into the first run
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
nginx -p "$work/" -e "$work/error.log" -c "$work/nginx.conf" &
nginx_pid=$!
url="http://127.0.0.1:$port/big.bin"
for _ in $(seq 100); do curl -sf -o /dev/null -r 0-0 "$url" && break; sleep 0.1; done

# "real user sys" of one command, the output file removed afterwards.
measure() {
  local TIMEFORMAT="%R %U %S"
  { time "$@" >/dev/null 2>&1; } 2>&1
  cmp -s "$work/out/big.bin" "$work/www/big.bin" || { echo "download differs" >&2; exit 1; }
  rm -f "$work/out/big.bin"
  sync
}
measure curl -s -o "$work/out/big.bin" "$url" >/dev/null  # warm-up, not counted
ours=() theirs=()
for _ in $(seq "$ROUNDS"); do
  theirs+=("$(measure curl -s -o "$work/out/big.bin" "$url")")
  ours+=("$(measure "$bench" "$url" "$work/out/" big.bin)")
done
printf 'curl        real/user/sys: %s\n' "${theirs[@]}"
printf 'downloader  real/user/sys: %s\n' "${ours[@]}"
python3 - "$SIZE_MIB" "${theirs[@]}" -- "${ours[@]}" <<'PY'
import statistics, sys
size = int(sys.argv[1]) << 20
args = sys.argv[2:]
split = args.index("--")
def parse(runs):
    runs = [list(map(float, r.split())) for r in runs]
    return (statistics.median(size / r[0] for r in runs), statistics.median(r[1] + r[2] for r in runs))
curl_rate, curl_cpu = parse(args[:split])
our_rate, our_cpu = parse(args[split + 1:])
print(f"curl_MiB_per_s: {curl_rate / 2**20:.0f}")
print(f"downloader_MiB_per_s: {our_rate / 2**20:.0f}")
print(f"download_vs_curl_throughput_ratio: {our_rate / curl_rate:.3f}")
print(f"download_vs_curl_cpu_ratio: {our_cpu / curl_cpu:.3f}")
PY
