#!/bin/bash
# The Lua bunnymark against LOVE 11 and a raw OpenGL ES 2.0 program, run
# interleaved on one machine, on Mesa's llvmpipe and on its no-op driver
# (GALLIUM_NOOP=1: every draw discarded, as if the GPU took no time), at
# 10 000 sprites of 4 x 4, 50 000 of 4 x 4 and 10 000 of 26 x 37, in 960 x 640.
# Every program waits for each frame. Per round and case it runs the
# programs of PROGRAMS (default all five, "lua cpp love lovei raw"):
#   lua   BUILD_DIR/host/corvid --headless playing bench/bunnymark as a game
#         (a bundle with res/game.zip packed by corvid_pack and bunny.png),
#         with a fixed time step so that frames are not paced at 60 Hz, and
#         CORVID_FINISH_EACH_FRAME=1
#   cpp   BUILD_DIR/bench/bench_lua_bunnymark --run cpp: the engine's frame
#         with the motion in a C++ loop (glFinish each frame)
#   love  LOVE 11 (`love`) on bench/love under Xvfb (GLX on the same Mesa
#         driver; the swap returns once the software driver has drawn the
#         frame)
#   lovei the same `love` with LuaJIT's compiler off (BUNNY_JIT=off): an
#         interpreter of the same class as the engine's Lua 5.1
#   raw   bench/bunnymark/raw_gles2.c, built here with cc (glFinish each frame)
# each under /usr/bin/time -v (its peak resident memory). Before the rounds
# it also runs: cc (building raw_gles2), BUILD_DIR/scripting/corvid_pack
# (packing the game), ImageMagick's convert (the bunny picture of each
# size), Xvfb (one X server on the first free display from :90, for love),
# and apt-get when love or Xvfb is missing; awk makes the ratios and the
# summary.
# Every program runs with the same heap setting: the engine raises glibc's
# trim threshold to 32 MiB at start, so each program gets
# MALLOC_TRIM_THRESHOLD_=33554432 in its environment (HEAP_TRIM changes it).
# It prints each program's frame rate over the frames after the warm-up,
# its peak resident memory, and the frame-rate ratios cpp/love, lua/love
# and lua/lovei of the same round; then a summary with the ranges over the
# rounds (raw/love added).
#
# Usage: bench/bunnymark_vs_love.sh [BUILD_DIR]   (default build/release,
# with the targets corvid, corvid_pack and bench_lua_bunnymark built)
# Environment: ROUNDS (default 2), FRAMES / WARMUP on llvmpipe (120 / 20)
# and NOOP_FRAMES / NOOP_WARMUP on the no-op driver (400 / 50), CASES
# (default "10000:4x4 50000:4x4 10000:26x37"), DRIVERS ("llvmpipe noop"),
# PROGRAMS ("lua cpp love lovei raw"), HEAP_TRIM (33554432).
# Installs love and xvfb with apt-get when missing (needs root or sudo).
# A benchmark, not a test: nothing in CI runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
corvid=$build/host/corvid
pack=$build/scripting/corvid_pack
bench=$build/bench/bench_lua_bunnymark
for f in "$corvid" "$pack" "$bench"; do
    [ -x "$f" ] || { echo "build corvid, corvid_pack and bench_lua_bunnymark in $build first" >&2; exit 1; }
done
ROUNDS=${ROUNDS:-2}
FRAMES=${FRAMES:-120}
WARMUP=${WARMUP:-20}
NOOP_FRAMES=${NOOP_FRAMES:-400}
NOOP_WARMUP=${NOOP_WARMUP:-50}
CASES=${CASES:-"10000:4x4 50000:4x4 10000:26x37"}
DRIVERS=${DRIVERS:-"llvmpipe noop"}
PROGRAMS=${PROGRAMS:-"lua cpp love lovei raw"}
HEAP_TRIM=${HEAP_TRIM:-33554432}

if ! command -v love >/dev/null || ! command -v Xvfb >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends love xvfb >/dev/null
fi
for tool in love Xvfb cc convert /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The programs' inputs: a bundle and a LOVE folder per sprite size.
cc -O2 -o "$work/raw_gles2" "$root/bench/bunnymark/raw_gles2.c" -lEGL -lGLESv2 -lm
mkdir -p "$work/game" "$work/data"
cp "$root/bench/bunnymark/main.lua" "$root/bench/bunnymark/bunnies.lua" "$work/game/"
"$pack" "$work/game" "$work/game.zip" >/dev/null
for c in $CASES; do
    size=${c#*:}
    [ -d "$work/bundle-$size" ] && continue
    mkdir -p "$work/bundle-$size/res" "$work/love-$size"
    cp "$work/game.zip" "$work/bundle-$size/res/game.zip"
    # Translucent, as a sprite with transparent parts is: every program
    # blends (an opaque image would let the engine draw without blending).
    convert -size "$size" xc:'#e0a040c0' "PNG32:$work/bundle-$size/bunny.png"
    cp "$root/bench/love/main.lua" "$root/bench/love/conf.lua" "$work/bundle-$size/bunny.png" "$work/love-$size/"
done

# Xvfb on the first free display from :90.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

# run PROGRAM COUNT SIZE DRIVER: sets fps and rss (MB), or fps=fail.
run() {
    local program=$1 count=$2 size=$3 driver=$4 frames=$FRAMES warmup=$WARMUP
    local w=${size%x*} h=${size#*x} side=0 noop=""
    [ "$size" = 4x4 ] || side=1
    if [ "$driver" = noop ]; then
        noop="GALLIUM_NOOP=1"
        frames=$NOOP_FRAMES
        warmup=$NOOP_WARMUP
    fi
    local vars=(MALLOC_TRIM_THRESHOLD_="$HEAP_TRIM" BUNNY_COUNT="$count" BUNNY_WARMUP="$warmup" BUNNY_FRAMES="$frames" $noop)
    local cmd
    case $program in
    lua) cmd=(env "${vars[@]}" CORVID_FINISH_EACH_FRAME=1 "$corvid" --headless --res "$work/bundle-$size"
              --data "$work/data" --size 960x640 --fixed-dt 0.016 --frames $((frames + 5))) ;;
    cpp) cmd=(env "${vars[@]}" "$bench" --run cpp "$count" "$side" "$frames" "$warmup") ;;
    love) cmd=(env "${vars[@]}" DISPLAY=":$display" love "$work/love-$size") ;;
    lovei) cmd=(env "${vars[@]}" BUNNY_JIT=off DISPLAY=":$display" love "$work/love-$size") ;;
    raw) cmd=(env "${vars[@]}" "$work/raw_gles2" "$count" "$w" "$h" "$frames" "$warmup") ;;
    esac
    if /usr/bin/time -v "${cmd[@]}" >"$work/out" 2>"$work/err"; then
        fps=$(sed -n 's/.*bunnymark fps //p' "$work/out" | head -1)
    else
        fps=
    fi
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/err")
    if [ -z "$fps" ]; then
        echo "$program failed ($count $size $driver):" >&2
        tail -n 5 "$work/out" "$work/err" >&2
        fps=fail
    fi
    rss=$(( ${rss:-0} / 1024 ))
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "fail" || b == "fail" || b == 0) print "-"; else printf "%.2f", a / b }'; }

results=$work/results # round driver case program fps rss
for round in $(seq "$ROUNDS"); do
    for driver in $DRIVERS; do
        for c in $CASES; do
            count=${c%%:*}
            size=${c#*:}
            line="round $round, $driver, $count of $size:"
            declare -A got=()
            for program in $PROGRAMS; do
                run "$program" "$count" "$size" "$driver"
                got[$program]=$fps
                echo "$round $driver $c $program $fps $rss" >>"$results"
                line="$line $program $fps fps ($rss MB);"
            done
            if [ -n "${got[love]:-}" ]; then
                [ -z "${got[cpp]:-}" ] || line="$line cpp/love $(ratio "${got[cpp]}" "${got[love]}")"
                [ -z "${got[lua]:-}" ] || line="$line lua/love $(ratio "${got[lua]}" "${got[love]}")"
            fi
            if [ -n "${got[lovei]:-}" ] && [ -n "${got[lua]:-}" ]; then
                line="$line lua/lovei $(ratio "${got[lua]}" "${got[lovei]}")"
            fi
            echo "$line"
            unset got
        done
    done
done

# Summary: ranges over the rounds; ratios taken within each round.
echo
echo "summary over $ROUNDS round(s): fps min-max, peak RSS min-max MB, ratios to LOVE (JIT on, and off as lovei) within rounds"
awk '
    { key = $2 " " $3; prog = $4; fps = $5; rss = $6
      k = key SUBSEP prog
      if (!(key in seen)) { seen[key] = 1; order[++n] = key }
      if (fps != "fail") {
          if (!(k in lo) || fps + 0 < lo[k]) lo[k] = fps + 0
          if (!(k in hi) || fps + 0 > hi[k]) hi[k] = fps + 0
      }
      if (!(k in rlo) || rss + 0 < rlo[k]) rlo[k] = rss + 0
      if (!(k in rhi) || rss + 0 > rhi[k]) rhi[k] = rss + 0
      f[$1 SUBSEP key SUBSEP prog] = fps; rounds[$1] = 1 }
    END {
      for (i = 1; i <= n; i++) {
          key = order[i]; line = key ":"
          split("lua cpp love lovei raw", progs, " ")
          for (p = 1; p <= 5; p++) {
              k = key SUBSEP progs[p]
              if (!(k in rlo)) continue
              line = line sprintf(" %s %s fps %s MB;", progs[p],
                  (k in lo) ? sprintf("%.1f-%.1f", lo[k], hi[k]) : "fail",
                  rlo[k] == rhi[k] ? rlo[k] : rlo[k] "-" rhi[k])
          }
          split("cpp lua raw lua", num, " ")
          split("love love love lovei", den, " ")
          for (p = 1; p <= 4; p++) {
              mn = ""; mx = ""
              for (r in rounds) {
                  a = f[r SUBSEP key SUBSEP num[p]]; b = f[r SUBSEP key SUBSEP den[p]]
                  if (a == "" || b == "" || a == "fail" || b == "fail" || b == 0) continue
                  q = a / b
                  if (mn == "" || q < mn) mn = q
                  if (mx == "" || q > mx) mx = q
              }
              if (mn != "") line = line sprintf(" %s/%s %.2f-%.2f", num[p], den[p], mn, mx)
          }
          print line
      }
    }' "$results"
