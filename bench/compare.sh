#!/bin/sh
# Our rasterizer against Mesa's llvmpipe on the same recordings, in two
# columns: llvmpipe drawing the frames as an ordinary OpenGL port of the
# viewer would ("port": float combines, GL's depth test, early depth
# testing) and llvmpipe emulating the board bit for bit ("exact": integer
# combines, the w-buffer code written as the fragment's depth).
#
#   bench/compare.sh [BUILD_DIR]        (run from the repository root)
#
# Records the shipped scene (environment map, specular, dynamic level of
# detail and fog on) at 640x480, 1024x768 and 1600x1200 and three synthetic
# workloads (fill: four full-screen layers a frame, textured (mip-mapped) x
# Gouraud with the depth test; plain: the same from one bilinear level, as a
# plain OpenGL program would draw it; small: 160 000 small triangles a
# frame) at 640x480 and 1024x768, then replays each on 1 and 2 cores through
# rast-replay --threads N and both gl-replay modes (LP_NUM_THREADS=N),
# every run pinned with taskset to the same cores (core 0, or cores 0 and
# 1): llvmpipe draws on threads of its own beside the calling thread, so
# equal thread settings alone would not mean equal cores. The three are
# alternated over ROUNDS rounds so that load on a shared machine hits all
# alike. gl-replay plays each recording twice and times the second pass
# (shader compilation and first uploads left out); all timings end with the
# last frame finished in memory. Prints the median frames/s with the
# spread (lowest and highest round) beside it, both ratios ours / llvmpipe,
# both ratios of the CPU time the timed passes took (all threads, llvmpipe's
# over ours: on one core the same question as the frame rates, answered
# without the time other sessions took from the core), and the PSNR of our
# last image against each llvmpipe image (a PNG marking the differing pixels
# is left in OUT); the load average before and after.
#
# Environment: ROUNDS (default 7), FRAMES (10), THREADS ("1 2"), OUT
# (compare-out), RECORDINGS (all; e.g. "scene-640x480 fill-640x480"),
# BEFORE (an older build's rast-replay: it plays the same recordings in the
# same rounds, giving a "before" column and ours / before).
# Needs the build's ripla3, rast-replay, rast-synthetic and gl-replay (the
# latter two are built when EGL and GL development files are present:
# apt-get install libegl-dev libgl-dev libgl1-mesa-dri), ImageMagick's
# compare and taskset (util-linux).
set -e
build=${1:-build}
rounds=${ROUNDS:-7}
frames=${FRAMES:-10}
threads=${THREADS:-"1 2"}
out=${OUT:-compare-out}
ours=$build/tools/rast_replay/rast-replay
gl=$build/bench/gl_replay/gl-replay
synthetic=$build/bench/gl_replay/rast-synthetic
before=${BEFORE:-}
for tool in "$build/ripla3" "$ours" "$gl" "$synthetic" ${before:+"$before"}; do
    [ -x "$tool" ] || { echo "compare.sh: $tool is missing (build it first)" >&2; exit 1; }
done
command -v compare >/dev/null || { echo "compare.sh: ImageMagick's compare is missing" >&2; exit 1; }
command -v taskset >/dev/null || { echo "compare.sh: taskset is missing" >&2; exit 1; }
mkdir -p "$out"
. "$(dirname "$0")/replay_rates.sh"

all=""
for res in 640x480 1024x768 1600x1200; do
    all="$all scene-$res"
done
for kind in fill plain small; do
    for width in 640 1024; do
        all="$all $kind-$width"x"$((width * 3 / 4))"
    done
done
recordings=${RECORDINGS:-$all}
for rec in $recordings; do
    kind=${rec%%-*}
    res=${rec#*-}
    if [ "$kind" = scene ]; then
        record_scene "$build/ripla3" "$res" "$frames" "$out/$rec.rec"
    else
        RIPLA_PLATFORM=headless RIPLA_RAST_RECORD="$out/$rec.rec" "$synthetic" "$kind" "${res%x*}" "$frames"
    fi
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
psnr() { compare -metric PSNR "$1" "$2" "$3" 2>&1 || true; }

# The before columns of one row, or nothing without BEFORE.
before_columns() {  # PREFIX OURS_RATE PORT_RATE
    [ -n "$before" ] || return 0
    d=$(median < "$1.before.rate")
    echo " $(spread < "$1.before.rate") | $(ratio "$2" "$d") | $(ratio "$d" "$3") |"
}

echo "load before: $(uptime)"
echo
# One run: its frames/s to FILE.rate, its CPU seconds to FILE.cpu.
run() {
    file=$1
    shift
    "$@" > "$out/run.txt"
    rate < "$out/run.txt" >> "$file.rate"
    sed -n 's/.*all threads \([0-9.]*\) s.*/\1/p' "$out/run.txt" >> "$file.cpu"
}

if [ -n "$before" ]; then
    echo "| recording | cores | ours frames/s | llvmpipe port | llvmpipe exact | ours / port | ours / exact | CPU port / ours | CPU exact / ours | PSNR port dB | PSNR exact dB | before frames/s | ours / before | before / port |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
else
    echo "| recording | cores | ours frames/s | llvmpipe port | llvmpipe exact | ours / port | ours / exact | CPU port / ours | CPU exact / ours | PSNR port dB | PSNR exact dB |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|"
fi
for rec in $recordings; do
    for t in $threads; do
        cores=0
        [ "$t" -ge 2 ] && cores="0-$((t - 1))"
        for side in ours port exact before; do
            : > "$out/$rec-$t.$side.rate"
            : > "$out/$rec-$t.$side.cpu"
        done
        r=1
        while [ $r -le "$rounds" ]; do
            run "$out/$rec-$t.ours" taskset -c "$cores" "$ours" --quiet --cpu --threads "$t" \
                --image "$out/$rec-ours.ppm" "$out/$rec.rec"
            run "$out/$rec-$t.port" env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=$t \
                taskset -c "$cores" "$gl" --ordinary --image "$out/$rec-port.ppm" "$out/$rec.rec"
            run "$out/$rec-$t.exact" env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=$t \
                taskset -c "$cores" "$gl" --image "$out/$rec-gl.ppm" "$out/$rec.rec"
            if [ -n "$before" ]; then
                run "$out/$rec-$t.before" taskset -c "$cores" "$before" --quiet --cpu --threads "$t" "$out/$rec.rec"
            fi
            r=$((r + 1))
        done
        a=$(median < "$out/$rec-$t.ours.rate")
        b=$(median < "$out/$rec-$t.port.rate")
        c=$(median < "$out/$rec-$t.exact.rate")
        ca=$(median < "$out/$rec-$t.ours.cpu")
        cb=$(median < "$out/$rec-$t.port.cpu")
        cc=$(median < "$out/$rec-$t.exact.cpu")
        echo "| $rec | $cores | $(spread < "$out/$rec-$t.ours.rate") | $(spread < "$out/$rec-$t.port.rate") |" \
             "$(spread < "$out/$rec-$t.exact.rate") | $(ratio "$a" "$b") | $(ratio "$a" "$c") |" \
             "$(ratio "$cb" "$ca") | $(ratio "$cc" "$ca") |" \
             "$(psnr "$out/$rec-ours.ppm" "$out/$rec-port.ppm" "$out/$rec-port-diff.png") |" \
             "$(psnr "$out/$rec-ours.ppm" "$out/$rec-gl.ppm" "$out/$rec-diff.png") |" \
             "$(before_columns "$out/$rec-$t" "$a" "$b")"
    done
done
echo
echo "load after: $(uptime)"
