#!/bin/bash
# Start-up to the first frame with the ads and payment SDK, four ways: the
# SDK talking to the loopback test server (show-ad check, configuration
# download, pay configuration), the SDK pointed at a closed loopback port,
# the SDK with no server set, and the SDK off. Each is the wall time of
# `corvid --headless --frames 1` over the demo game, the median of RUNS
# runs, each with a fresh data folder (no caches from an earlier run).
#
# Usage: bench/sdk_startup.sh [BUILD_DIR] [RUNS]   (defaults: build/release, 9)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-9}
corvid=$build/host/corvid
[ -x "$corvid" ] || { echo "build corvid in $build first" >&2; exit 1; }
work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The loopback server: show ads, a one-network configuration, a pay
# configuration with two products.
cat > "$work/scenario.json" <<'JSON'
{"ad": {"kind": "json", "body": {"ad": {"result": {"showAD": 1}}}},
 "iosad": {"kind": "json", "body": {"iosad": {"config": [{"name": "AdMob", "type": 1, "key": "k", "bannerID": "1", "InstlID": "1", "videoID": "1"}],
                                              "rate": {"video": [{"name": "AdMob", "rate": 10}]}}}},
 "init": {"kind": "json", "body": {"payInfo": {"appid": "bench", "appkey": "bench-key"}, "result": {"code": 0},
                                   "payCode": [{"payCode": "com.mivo.velmorandisko.250zs"}, {"payCode": "com.mivo.velmorandisko.750zs"}]}}}
JSON
/usr/bin/python3 -u "$root/tests/fixtures/sdk/pay_server.py" "$work/scenario.json" --appid 9001 > "$work/server.out" &
server_pid=$!
for _ in $(seq 50); do grep -q '^PORT ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^PORT //p' "$work/server.out")
[ -n "$port" ] || { echo "the test server did not start" >&2; exit 1; }
closed=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')

# One start-up: prints its wall time in milliseconds.
once() { # env assignments...
    local data=$work/data.$RANDOM$RANDOM
    local start end
    start=$(date +%s%N)
    env -u DISPLAY -u WAYLAND_DISPLAY CORVID_SDK_APP_ID=9001 "$@" \
        "$corvid" --headless --frames 1 --res "$root" --data "$data" >/dev/null 2>&1
    end=$(date +%s%N)
    rm -rf "$data"
    echo $(((end - start) / 1000000))
}

median() { # case name, env assignments...
    local name=$1
    shift
    local times=()
    for _ in $(seq "$runs"); do times+=("$(once "$@")"); done
    local sorted
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    printf '%-28s median %5d ms   (min %d, max %d, %d runs)\n' "$name" \
        "$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")" "$(echo "$sorted" | head -n1)" "$(echo "$sorted" | tail -n1)" "$runs"
}

median "SDK, loopback server" CORVID_SDK_SERVER="http://127.0.0.1:$port"
median "SDK, closed port" CORVID_SDK_SERVER="http://127.0.0.1:$closed"
median "SDK, no server set" CORVID_SDK_SERVER=
median "SDK off" CORVID_SDK=off
