#!/bin/sh
# Peak memory and frame rate of a 200-frame headless run of 10 000 sprites
# of 26 x 37, as the host runs it (one frame in flight), beside the same run
# waiting for every frame to finish; and the start-up time of a one-frame
# run of the demo game. Usage: bench/frame_memory.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
corvid=$build/host/corvid
pack=$build/scripting/corvid_pack
[ -x "$corvid" ] && [ -x "$pack" ] || { echo "build corvid and corvid_pack in $build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bundle/res" "$work/data"
"$pack" "$root/bench/frame_memory" "$work/bundle/res/game.zip" >/dev/null
convert -size 26x37 xc:'#e0a040' "$work/bundle/bunny.png"

run() { # label, extra environment
    env $2 /usr/bin/time -v "$corvid" --headless --res "$work/bundle" --data "$work/data" --size 960x640 --frames 200 \
        >"$work/out" 2>"$work/time" || { cat "$work/out" "$work/time" >&2; exit 1; }
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
    echo "$label: peak $((rss / 1024)) MB, 200 frames in $wall"
    eval "rss_$1=$rss"
}
label="one frame in flight"; run inflight ""
label="waiting for every frame"; run finish "CORVID_FINISH_EACH_FRAME=1"
awk -v a="$rss_inflight" -v b="$rss_finish" 'BEGIN { printf "peak memory ratio: %.2f\n", a / b }'

# Start-up: the demo game, one frame, best of ten.
best=
for i in 1 2 3 4 5 6 7 8 9 10; do
    t0=$(date +%s%N)
    "$corvid" --headless --res "$root" --data "$work/data" --frames 1 >/dev/null 2>&1
    t=$((($(date +%s%N) - t0) / 1000000))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
echo "start-up to the first frame (demo game, best of 10): $best ms"
