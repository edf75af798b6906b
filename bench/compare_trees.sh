#!/bin/sh
# Compares the same benchmark programs built from two source trees, e.g. the
# engine before and after a change. Both trees must be Release builds with
# benchmarks on (make bench, or cmake -DCMAKE_BUILD_TYPE=Release -DCORVID_BENCH=ON).
#
#   bench/compare_trees.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] -- PROGRAM[:FILTER] ...
#
# e.g. bench/compare_trees.sh ../old/build/release build/release 5 -- \
#          bench_lua bench_scheduler 'bench_sprite:BM_EngineCpu'
#
# Each round runs every program from one tree and then from the other, the
# order alternating from round to round, so that both see the same machine.
# Every program runs once on llvmpipe and once with GALLIUM_NOOP=1 (Mesa
# discards the drawing, which shows the CPU cost a real GPU leaves). The table
# gives each benchmark's median CPU time per tree and the ratio after/before.
set -eu

if [ $# -lt 4 ]; then
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
BEFORE=$1
AFTER=$2
shift 2
ROUNDS=5
if [ "$1" != "--" ]; then
    ROUNDS=$1
    shift
fi
[ "$1" = "--" ] || { echo "expected -- before the programs" >&2; exit 2; }
shift

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

run_one() { # tree label program filter noop round
    tree=$1 label=$2 prog=$3 filter=$4 noop=$5 round=$6
    file="$OUT/$label.$prog.$noop.$round.json"
    # The engine logs to standard output: the results go to their own file.
    if [ "$noop" = noop ]; then
        GALLIUM_NOOP=1 "$tree/bench/$prog" --benchmark_filter="$filter" \
            --benchmark_out="$file" --benchmark_out_format=json >/dev/null 2>&1 || true
    else
        "$tree/bench/$prog" --benchmark_filter="$filter" \
            --benchmark_out="$file" --benchmark_out_format=json >/dev/null 2>&1 || true
    fi
}

round=1
while [ $round -le "$ROUNDS" ]; do
    for item in "$@"; do
        prog=${item%%:*}
        filter=.
        case $item in *:*) filter=${item#*:} ;; esac
        for noop in gl noop; do
            if [ $((round % 2)) -eq 1 ]; then
                run_one "$BEFORE" before "$prog" "$filter" $noop $round
                run_one "$AFTER" after "$prog" "$filter" $noop $round
            else
                run_one "$AFTER" after "$prog" "$filter" $noop $round
                run_one "$BEFORE" before "$prog" "$filter" $noop $round
            fi
        done
    done
    echo "round $round of $ROUNDS done" >&2
    round=$((round + 1))
done

/usr/bin/python3 - "$OUT" <<'EOF'
import json, os, statistics, sys
out = sys.argv[1]
times = {}  # (prog, driver, name) -> {label: [cpu ns]}
order = []
for f in sorted(os.listdir(out)):
    label, prog, driver, _round, _ext = f.split('.')
    try:
        data = json.load(open(os.path.join(out, f)))
    except ValueError:
        print(f"{f}: no result (the program failed)", file=sys.stderr)
        continue
    for b in data.get('benchmarks', []):
        if b.get('run_type', 'iteration') != 'iteration':
            continue
        scale = {'ns': 1, 'us': 1e3, 'ms': 1e6, 's': 1e9}[b.get('time_unit', 'ns')]
        key = (prog, driver, b['name'])
        if key not in times:
            times[key] = {}
            order.append(key)
        times[key].setdefault(label, []).append(b['cpu_time'] * scale)
print(f"{'benchmark':58} {'driver':6} {'before':>12} {'after':>12} {'after/before':>12}")
for key in order:
    t = times[key]
    if 'before' not in t or 'after' not in t:
        continue
    b, a = statistics.median(t['before']), statistics.median(t['after'])
    def fmt(ns):
        return f"{ns/1e6:.3f} ms" if ns >= 1e6 else f"{ns/1e3:.2f} us" if ns >= 1e3 else f"{ns:.1f} ns"
    print(f"{key[0] + ' ' + key[2]:58} {key[1]:6} {fmt(b):>12} {fmt(a):>12} {a/b:12.3f}")
EOF
