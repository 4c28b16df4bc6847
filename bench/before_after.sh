#!/bin/sh
# Two builds of the rasterizer on the same recordings, interleaved.
#
#   bench/before_after.sh BUILD_A BUILD_B RECORDING...
#
# Plays each recording with BUILD_A's and BUILD_B's rast-replay in turn over
# ROUNDS rounds, pinned with taskset to the same cores, and prints for each
# thread count the median frames/s (wall clock) and the median CPU seconds of
# all threads, with the spread (lowest and highest round), and B over A.
# CPU time moves less than wall clock while others load the machine. Also
# checks that both builds drew the same frames (checksums).
#
# Environment: ROUNDS (default 7), THREADS ("1 2"), SIMD ("" for the best
# path, or "portable").
set -e
[ $# -ge 3 ] || { echo "usage: before_after.sh BUILD_A BUILD_B RECORDING..." >&2; exit 2; }
a=$1/tools/rast_replay/rast-replay
b=$2/tools/rast_replay/rast-replay
shift 2
rounds=${ROUNDS:-7}
threads=${THREADS:-"1 2"}
for tool in "$a" "$b"; do
    [ -x "$tool" ] || { echo "before_after.sh: $tool is missing" >&2; exit 1; }
done
command -v taskset >/dev/null || { echo "before_after.sh: taskset is missing" >&2; exit 1; }
[ -n "$SIMD" ] && export RIPLA_RAST_SIMD="$SIMD"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

spread() { sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3g [%.3g, %.3g]", m, v[1], v[NR] }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }'; }

echo "load before: $(uptime)"
echo
echo "| recording | cores | A frames/s | B frames/s | B / A | A CPU s | B CPU s | A / B CPU | same frames |"
echo "|---|---|---|---|---|---|---|---|---|"
for rec in "$@"; do
    for t in $threads; do
        cores=0
        [ "$t" -ge 2 ] && cores="0-$((t - 1))"
        for side in a b; do : > "$work/$side.rate"; : > "$work/$side.cpu"; done
        r=1
        while [ $r -le "$rounds" ]; do
            for side in a b; do
                eval tool=\$$side
                taskset -c "$cores" "$tool" --threads "$t" --cpu "$rec" > "$work/$side.out"
                sed -n 's/.* s: \([0-9.]*\) frames\/s.*/\1/p' "$work/$side.out" >> "$work/$side.rate"
                sed -n 's/.*all threads \([0-9.]*\) s.*/\1/p' "$work/$side.out" >> "$work/$side.cpu"
                grep '^frame' "$work/$side.out" > "$work/$side.frames"
            done
            r=$((r + 1))
        done
        same=no
        cmp -s "$work/a.frames" "$work/b.frames" && same=yes
        ra=$(median < "$work/a.rate"); rb=$(median < "$work/b.rate")
        ca=$(median < "$work/a.cpu"); cb=$(median < "$work/b.cpu")
        echo "| $(basename "$rec" .rec) | $cores | $(spread < "$work/a.rate") | $(spread < "$work/b.rate") | $(ratio "$ra" "$rb") |" \
             "$(spread < "$work/a.cpu") | $(spread < "$work/b.cpu") | $(ratio "$cb" "$ca") | $same |"
    done
done
echo
echo "load after: $(uptime)"
