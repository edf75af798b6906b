#!/bin/sh
# Peak resident memory of a headless run whose one step loads and drops the
# same thing 2 000 and then 200 000 times (bench/step_memory/main.lua), from a
# timer callback and from main.lua's top level. A step's peak should not grow
# with its count: the last column is the 200 000-round peak over the 2 000-round one.
#
#   bench/step_memory.sh [BUILD_DIR] [KIND...]   (kinds: image frames label
#                                                 canvas sound node; default image)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
[ $# -gt 0 ] && shift
kinds=${*:-image}
corvid=$build/host/corvid
pack=$build/scripting/corvid_pack
[ -x "$corvid" ] && [ -x "$pack" ] || { echo "build corvid and corvid_pack in $build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bundle/res" "$work/data"
"$pack" "$root/bench/step_memory" "$work/bundle/res/game.zip" >/dev/null
convert -size 64x64 xc:'#40a0e0' "$work/bundle/tiles.png"
cp "$root/tests/fixtures/sprites/sheet0.png" "$work/bundle/sheet.png"
sed 's/sheet0\.png/sheet.png/' "$root/tests/fixtures/sprites/sheet0.plist" >"$work/bundle/sheet.plist"
cp "$root/tests/fixtures/fonts/DejaVuSans.ttf" "$work/bundle/"
cp "$root/tests/fixtures/audio/voice16.wav" "$work/bundle/click.wav"

peak() { # kind where rounds: the peak in MB
    STEP_KIND=$1 STEP_WHERE=$2 STEP_ROUNDS=$3 /usr/bin/time -v "$corvid" --headless --res "$work/bundle" \
        --data "$work/data" --size 480x320 --frames 4 --fixed-dt 0.016 >"$work/out" 2>"$work/time" ||
        { cat "$work/out" "$work/time" >&2; exit 1; }
    grep -q "step done" "$work/out" || { echo "the step did not finish:" >&2; cat "$work/out" >&2; exit 1; }
    echo $(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time") / 1024))
}

printf '%-8s %-6s %14s %14s %8s\n' kind from '2 000 rounds' '200 000 rounds' ratio
for kind in $kinds; do
    for where in timer top; do
        small=$(peak "$kind" "$where" 2000)
        large=$(peak "$kind" "$where" 200000)
        printf '%-8s %-6s %11s MB %11s MB %8s\n' "$kind" "$where" "$small" "$large" \
            "$(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.2f", a / b }')"
    done
done
