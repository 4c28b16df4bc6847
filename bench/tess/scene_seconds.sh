# Sourced by scene_frame_rate.sh and program_ab.sh (not run): the wall-clock
# seconds of one headless run of PROGRAM over FRAMES frames of the shipped
# scene at WIDTH x HEIGHT with THREADS rasterizer threads, the pointer at the
# centre, specular (Y) and environment mapping (E) on, vsync (V) off; dynamic
# level of detail and fog are on from the start. Pinned to CORES when given.
#   scene_seconds PROGRAM WIDTH HEIGHT THREADS FRAMES [CORES]
scene_seconds() {
    scene_script=$(mktemp)
    printf 'move %d %d\nkey Y\nkey E\nkey V\nframes %d\nkey Escape\n' $(($2 / 2)) $(($3 / 2)) "$5" > "$scene_script"
    pin=
    [ -n "${6:-}" ] && pin="taskset -c $6"
    status=0
    start=$(date +%s.%N)
    RIPLA_PLATFORM=headless RIPLA_SCRIPT="$scene_script" RIPLA_RAST_THREADS=$4 RIPLA_NO_FONT=1 \
        $pin "$1" -res "$2x$3" > /dev/null 2>&1 || status=$?
    end=$(date +%s.%N)
    rm -f "$scene_script"
    [ "$status" -eq 0 ] || { echo "run of $1 failed" >&2; return 1; }
    awk "BEGIN { print $end - $start }"
}
