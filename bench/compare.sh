#!/bin/sh
# Our rasterizer against Mesa's llvmpipe on the same recordings.
#
#   bench/compare.sh [BUILD_DIR]        (run from the repository root)
#
# Records the shipped scene (environment map, specular, dynamic level of
# detail and fog on) at 640x480, 1024x768 and 1600x1200 and two synthetic
# workloads (fill: full-screen layers; small: 160 000 small triangles a
# frame) at 640x480 and 1024x768, then replays each with 1 and 2 threads
# through rast-replay and through gl-replay (LP_NUM_THREADS the same),
# alternating the two over ROUNDS rounds so that load on a shared machine
# hits both alike. gl-replay plays each recording twice and times the second
# pass (shader compilation and first uploads left out); both timings end
# with the last frame finished in memory. Prints a table of median frames/s,
# the ratio ours / llvmpipe, and the PSNR of our last image against
# llvmpipe's (a PNG marking the differing pixels is left in OUT).
#
# Environment: ROUNDS (default 5), FRAMES (10), THREADS ("1 2"), OUT
# (compare-out). Needs the build's ripla3, rast-replay, rast-synthetic and
# gl-replay (the latter two are built when EGL and GL development files are
# present: apt-get install libegl-dev libgl-dev libgl1-mesa-dri) and
# ImageMagick's compare.
set -e
build=${1:-build}
rounds=${ROUNDS:-5}
frames=${FRAMES:-10}
threads=${THREADS:-"1 2"}
out=${OUT:-compare-out}
ours=$build/tools/rast_replay/rast-replay
gl=$build/bench/gl_replay/gl-replay
synthetic=$build/bench/gl_replay/rast-synthetic
for tool in "$build/ripla3" "$ours" "$gl" "$synthetic"; do
    [ -x "$tool" ] || { echo "compare.sh: $tool is missing (build it first)" >&2; exit 1; }
done
command -v compare >/dev/null || { echo "compare.sh: ImageMagick's compare is missing" >&2; exit 1; }
mkdir -p "$out"

printf 'key E\nkey Y\nframes %s\nkey Escape\n' "$frames" > "$out/scene.txt"
recordings=""
for res in 640x480 1024x768 1600x1200; do
    RIPLA_PLATFORM=headless RIPLA_FRAME_MS=20 RIPLA_SCRIPT="$out/scene.txt" \
        RIPLA_RAST_RECORD="$out/scene-$res.rec" "$build/ripla3" -res "$res" > /dev/null 2>&1
    recordings="$recordings scene-$res"
done
for kind in fill small; do
    for width in 640 1024; do
        res=$width"x"$((width * 3 / 4))
        RIPLA_PLATFORM=headless RIPLA_RAST_RECORD="$out/$kind-$res.rec" "$synthetic" "$kind" "$width" "$frames"
        recordings="$recordings $kind-$res"
    done
done

. "$(dirname "$0")/replay_rates.sh"

echo "load before: $(uptime)"
echo
echo "| recording | threads | ours frames/s | llvmpipe frames/s | ours / llvmpipe | PSNR dB |"
echo "|---|---|---|---|---|---|"
for rec in $recordings; do
    for t in $threads; do
        : > "$out/$rec-$t.ours"
        : > "$out/$rec-$t.gl"
        r=1
        while [ $r -le "$rounds" ]; do
            "$ours" --quiet --threads "$t" --image "$out/$rec-ours.ppm" "$out/$rec.rec" | rate >> "$out/$rec-$t.ours"
            LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=$t "$gl" --image "$out/$rec-gl.ppm" "$out/$rec.rec" | rate >> "$out/$rec-$t.gl"
            r=$((r + 1))
        done
        a=$(median < "$out/$rec-$t.ours")
        b=$(median < "$out/$rec-$t.gl")
        psnr=$(compare -metric PSNR "$out/$rec-ours.ppm" "$out/$rec-gl.ppm" "$out/$rec-diff.png" 2>&1 || true)
        echo "| $rec | $t | $a | $b | $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }') | $psnr |"
    done
done
echo
echo "load after: $(uptime)"
