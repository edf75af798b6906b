#!/bin/bash
# The engine's own work per sprite per frame, counted rather than timed:
# instructions and simulated cache misses of bench_sprite's BM_EngineCpu
# cases under callgrind. Wall-clock figures on a shared machine swing by a
# third between runs; these counts repeat exactly for the same binary.
#
# Only the frames are counted (the bench's engineFrame, out of line for
# this); each case runs twice, for different lengths, and the difference is
# divided by the difference in frames times the sprites, so that the first
# frame's sorting and the scene's building fall out. Misses are those of a
# 1 MB, 8-way last level (the second-level cache of the machines this was
# tuned on); L1 is 48 KB.
#
# Usage: bench/sprite_cost.sh [BUILD_DIR] [CASE ...]
#   CASE as in --benchmark_filter, default EngineCpu/0/10000 EngineCpu/1/10000
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
shift || true
bench=$build/bench/bench_sprite
[ -x "$bench" ] || { echo "build bench_sprite in $build first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(EngineCpu/0/10000 EngineCpu/1/10000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One callgrind run: prints "instructions misses frames".
measure() { # case, minimum time
    valgrind --tool=callgrind --cache-sim=yes --D1=49152,12,64 --LL=1048576,8,64 \
        --callgrind-out-file="$work/out" --toggle-collect='*engineFrame*' \
        "$bench" --benchmark_filter="$1\$" --benchmark_min_time="$2" >/dev/null 2>&1
    callgrind_annotate --tree=caller "$work/out" >"$work/txt" 2>/dev/null
    # Totals: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw, each with its share.
    read -r ir ll < <(grep -m1 "PROGRAM TOTALS" "$work/txt" | tr -d , | awk '{print $1, $15 + $17}')
    frames=$(awk '/^ *[0-9,]+ .*< .*BM_EngineCpu/ { c = $0 }
                  /\*  \?\?\?:.*engineFrame/ { print c; exit }' "$work/txt" |
             grep -o "([0-9,]*x)" | tr -d '(),x')
    echo "$ir $ll ${frames:-0}"
}

for c in "${cases[@]}"; do
    n=${c##*/}
    long=1.5
    [ "$n" -gt 20000 ] && long=6
    read -r i0 l0 f0 < <(measure "$c" 0.01)
    read -r i1 l1 f1 < <(measure "$c" "$long")
    if [ "$f1" -le "$f0" ]; then
        echo "$c: no frames counted" >&2
        exit 1
    fi
    awk -v c="$c" -v i="$((i1 - i0))" -v l="$((l1 - l0))" -v s="$(((f1 - f0) * n))" \
        'BEGIN { printf "%-20s %6.0f instructions, %5.2f last-level misses per sprite per frame\n", c, i / s, l / s }'
done
