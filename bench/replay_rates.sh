# Shell functions the replay benchmarks share (sourced, not run).

# "F frames in S s: R frames/s ..." on standard input -> R
rate() { sed -n 's/.* s: \([0-9.]*\) frames\/s.*/\1/p' | tail -n 1; }

# The median of the numbers on standard input, one per line.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# "median [lowest, highest]" of the numbers on standard input.
spread() { sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f [%.1f, %.1f]", m, v[1], v[NR] }'; }

# A recording of FRAMES frames of the shipped scene as the benches play it:
# environment map and specular on (fog and dynamic level of detail are on
# by default), a fixed 20 ms frame clock.
#   record_scene RIPLA3 RESOLUTION FRAMES FILE
record_scene() {
    status=0
    scene_script=$(mktemp)
    printf 'key E\nkey Y\nframes %s\nkey Escape\n' "$3" > "$scene_script"
    RIPLA_PLATFORM=headless RIPLA_FRAME_MS=20 RIPLA_SCRIPT="$scene_script" RIPLA_RAST_RECORD="$4" \
        "$1" -res "$2" > /dev/null 2>&1 || status=$?
    rm -f "$scene_script"
    [ "$status" -eq 0 ] || echo "recording of $1 at $2 failed" >&2
    return "$status"
}
