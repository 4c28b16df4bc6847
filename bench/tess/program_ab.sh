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
script=$(mktemp)
rates=$(mktemp -d)
trap 'rm -rf "$script" "$rates"' EXIT

seconds_for() {  # program frames
    printf 'move %d %d\nkey Y\nkey E\nkey V\nframes %d\nkey Escape\n' \
        $((w / 2)) $((h / 2)) "$2" > "$script"
    start=$(date +%s.%N)
    RIPLA_PLATFORM=headless RIPLA_SCRIPT="$script" RIPLA_RAST_THREADS=$threads RIPLA_NO_FONT=1 \
        taskset -c "$cores" "$1" -res "$res" > /dev/null 2>&1 || { echo "run of $1 failed" >&2; exit 1; }
    end=$(date +%s.%N)
    awk "BEGIN { print $end - $start }"
}
rate_of() {  # program
    short=$(seconds_for "$1" 30)
    long=$(seconds_for "$1" $((30 + frames)))
    awk "BEGIN { printf \"%.2f\", $frames / ($long - $short) }"
}
spread() { sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f [%.1f, %.1f]", m, v[1], v[NR] }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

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
