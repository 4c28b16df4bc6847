#!/bin/sh
# Frames per second of the whole program on the shipped scene, headless, from
# wall time: two runs of the same script, N and N + 300 frames, so start-up
# and shut-down cancel out. Dynamic level of detail and fog are on from the
# start; the script turns specular (Y) and environment mapping (E) on and
# vsync (V) off. Run from the repository root:
#   sh bench/tess/scene_frame_rate.sh [program] [frames]
# Prints one line per resolution and rasterizer thread count.
program=${1:-./build/ripla3}
frames=${2:-300}
. "$(dirname "$0")/scene_seconds.sh"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in 640x480 1024x768 1600x1200; do
    w=${size%x*}
    h=${size#*x}
    for threads in 1 2; do
        short=$(scene_seconds "$program" "$w" "$h" "$threads" 30) || exit 1
        long=$(scene_seconds "$program" "$w" "$h" "$threads" $((30 + frames))) || exit 1
        fps=$(awk "BEGIN { print $frames / ($long - $short) }")
        printf '%s threads %d: %.1f frames/s\n' "$size" "$threads" "$fps"
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
