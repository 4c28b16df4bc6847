#!/bin/sh
# What a second core is worth to the rasterizer on this machine, and how much
# of it the library's second thread gets.
#
#   bench/two_cores.sh [BUILD_DIR]        (run from the repository root)
#
# For each workload (fill: full-screen layers; small: 160 000 small triangles
# a frame; scene: the shipped scene as compare.sh records it) at 640x480 and
# 1024x768, interleaved over ROUNDS rounds:
#   one      rast-replay --threads 1 alone
#   pair     two rast-replay --threads 1 at once, each on its own copy of the
#            work: their summed rate over one's is what the two cores can give
#            two independent streams of this work (the machine's ceiling)
#   two      rast-replay --threads 2
#   frames   rast-replay --alternate 2: 1 and 2 threads frame by frame, the
#            ratio of their median frame times; a host whose speed drifts
#            from second to second moves it far less than the whole runs
# and prints medians of frames/s, the ceiling (pair / one), the library's
# gain (two / one, and frame by frame), its rate against the ceiling's
# (two / pair) and the share of the second core's gain it takes. Only
# meaningful on a quiet machine; the load average is printed before and
# after.
#
# Environment: ROUNDS (default 5), FRAMES (20), KINDS ("fill small scene"), OUT
# (two-cores-out). Needs the build's rast-replay, rast-synthetic and ripla3.
set -e
build=${1:-build}
rounds=${ROUNDS:-5}
frames=${FRAMES:-20}
out=${OUT:-two-cores-out}
replay=$build/tools/rast_replay/rast-replay
synthetic=$build/bench/gl_replay/rast-synthetic
for tool in "$replay" "$synthetic" "$build/ripla3"; do
    [ -x "$tool" ] || { echo "two_cores.sh: $tool is missing (build it first)" >&2; exit 1; }
done
mkdir -p "$out"

. "$(dirname "$0")/replay_rates.sh"

echo "load before: $(uptime)"
echo
echo "| recording | one thread frames/s | two processes, summed | library, 2 threads | ceiling pair / one | library two / one | two / pair | of the second core's gain | library 2 / 1, frame by frame |"
echo "|---|---|---|---|---|---|---|---|---|"
for kind in ${KINDS:-fill small scene}; do
    for width in 640 1024; do
        rec=$kind-${width}x$((width * 3 / 4))
        if [ ! -f "$out/$rec.rec" ]; then
            if [ "$kind" = scene ]; then
                record_scene "$build/ripla3" "${width}x$((width * 3 / 4))" "$frames" "$out/$rec.rec"
            else
                RIPLA_PLATFORM=headless RIPLA_RAST_RECORD="$out/$rec.rec" "$synthetic" "$kind" "$width" "$frames"
            fi
        fi
        : > "$out/$rec.one"; : > "$out/$rec.pair"; : > "$out/$rec.two"; : > "$out/$rec.frames"
        r=1
        while [ "$r" -le "$rounds" ]; do
            "$replay" --quiet --threads 1 "$out/$rec.rec" | rate >> "$out/$rec.one"
            "$replay" --quiet --threads 1 "$out/$rec.rec" | rate > "$out/$rec.pair-a" &
            "$replay" --quiet --threads 1 "$out/$rec.rec" | rate > "$out/$rec.pair-b"
            wait
            awk '{ s += $1 } END { print s }' "$out/$rec.pair-a" "$out/$rec.pair-b" >> "$out/$rec.pair"
            "$replay" --quiet --threads 2 "$out/$rec.rec" | rate >> "$out/$rec.two"
            "$replay" --alternate 2 --passes 2 "$out/$rec.rec" |
                sed -n 's/.*from median frames .*, \([0-9.]*\) (.*/\1/p' >> "$out/$rec.frames"
            r=$((r + 1))
        done
        one=$(median < "$out/$rec.one")
        pair=$(median < "$out/$rec.pair")
        two=$(median < "$out/$rec.two")
        by_frame=$(median < "$out/$rec.frames")
        awk -v rec="$rec" -v one="$one" -v pair="$pair" -v two="$two" -v by_frame="$by_frame" 'BEGIN {
            printf "| %s | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f | %.0f%% | %.2f |\n", rec, one, pair, two,
                   pair / one, two / one, two / pair, 100 * (two - one) / (pair - one), by_frame }'
    done
done
echo
echo "load after: $(uptime)"
