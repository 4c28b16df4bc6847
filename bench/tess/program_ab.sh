#!/bin/sh
# Two builds of the whole program side by side on the shipped scene, as
# scene_frame_rate.sh measures one: headless, the frames/s of FRAMES frames
# from the difference of a 30-frame run and a 30 + FRAMES-frame run, so
# start-up and shut-down cancel out. The two programs alternate over ROUNDS
# rounds (which one goes first alternates too), every run pinned with
# taskset to cores 0..THREADS-1, so load on a shared machine hits both alike.
#
#   sh bench/tess/program_ab.sh OLD_PROGRAM NEW_PROGRAM   (from the repository root)
#
# Environment: ROUNDS (default 5), FRAMES (300), RES (1024x768), THREADS (2).
# Prints each round's frames/s, the medians with the lowest and highest
# round, the ratio new / old of the medians, and the load before and after.
set -e
old=$1
new=$2
[ -x "$old" ] && [ -x "$new" ] || { echo "usage: program_ab.sh OLD_PROGRAM NEW_PROGRAM" >&2; exit 2; }
rounds=${ROUNDS:-5}
frames=${FRAMES:-300}
res=${RES:-1024x768}
threads=${THREADS:-2}
cores=0
[ "$threads" -ge 2 ] && cores="0-$((threads - 1))"
w=${res%x*}
h=${res#*x}
rates=$(mktemp -d)
trap 'rm -rf "$rates"' EXIT
. "$(dirname "$0")/scene_seconds.sh"
. "$(dirname "$0")/../replay_rates.sh"

rate_of() {  # program
    short=$(scene_seconds "$1" "$w" "$h" "$threads" 30 "$cores")
    long=$(scene_seconds "$1" "$w" "$h" "$threads" $((30 + frames)) "$cores")
    awk "BEGIN { printf \"%.2f\", $frames / ($long - $short) }"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$res, $threads threads on cores $cores, $frames frames, $rounds rounds"
round=1
while [ "$round" -le "$rounds" ]; do
    if [ $((round % 2)) -eq 1 ]; then order="old new"; else order="new old"; fi
    line="round $round:"
    for side in $order; do
        if [ "$side" = old ]; then program=$old; else program=$new; fi
        r=$(rate_of "$program")
        echo "$r" >> "$rates/$side"
        line="$line $side $r"
    done
    echo "$line"
    round=$((round + 1))
done
echo "old $old: $(spread < "$rates/old") frames/s"
echo "new $new: $(spread < "$rates/new") frames/s"
awk -v a="$(median < "$rates/new")" -v b="$(median < "$rates/old")" \
    'BEGIN { printf "new / old: %.2f\n", (b > 0 ? a / b : 0) }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
