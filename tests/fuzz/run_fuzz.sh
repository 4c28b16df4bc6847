#!/bin/sh
# Builds the fuzz targets with clang, libFuzzer and the address and
# undefined-behaviour sanitizers in their own build directory, then runs
# each target in turn for a bounded time, starting from its seed corpus.
#
#   tests/fuzz/run_fuzz.sh [target...]       (default: every target)
#
# FUZZ_SECONDS   seconds per target (default 60)
# FUZZ_BUILD     build directory (default build-fuzz)
# FUZZ_JOBS      parallel compile jobs (default 2)
# FUZZ_WORK      where new corpus entries and crash files go (default $FUZZ_BUILD/fuzz-work)
# FUZZ_SEED      libFuzzer's random seed (default: a new one each run); the test
#                command fixes it so that a run can be repeated
# CLANG          the compiler (default clang++, else clang++-14)
#
# Needs Debian's clang-14, libclang-rt-14-dev and libfuzzer-14-dev. A
# finding stops the run with libFuzzer's report and the input that caused it
# (crash-*, in FUZZ_WORK/<target>); copy it into tests/fuzz/corpus/<corpus>/
# once fixed, so the normal test run replays it.
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SECONDS_EACH=${FUZZ_SECONDS:-60}
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
JOBS=${FUZZ_JOBS:-2}
WORK=${FUZZ_WORK:-$BUILD/fuzz-work}
CC_CLANG=${CLANG:-$(command -v clang++ || command -v clang++-14 || echo clang++)}

ALL="fuzz_surface_file fuzz_tga_texture fuzz_input_script fuzz_console_print fuzz_clip_gen2 fuzz_clip_gen3 fuzz_rast_gen2 fuzz_rast_gen3"
TARGETS=${*:-$ALL}

corpus_of() {
    case "$1" in
        fuzz_surface_file) echo surface_file ;;
        fuzz_tga_texture) echo tga_texture ;;
        fuzz_input_script) echo input_script ;;
        fuzz_console_print) echo console_print ;;
        fuzz_clip_gen*) echo clip ;;
        fuzz_rast_gen*) echo rast ;;
        *) echo "unknown target $1" >&2; exit 2 ;;
    esac
}

# Coverage instrumentation and the sanitizers everywhere; libFuzzer's main
# only in the targets (tests/fuzz/CMakeLists.txt, RIPLA_FUZZ).
FLAGS="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fsanitize-coverage-ignorelist=$ROOT/tests/fuzz/coverage_ignore.txt"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$CC_CLANG" \
    -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DRIPLA_FUZZ=ON -DRIPLA_BUILD_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$BUILD" -j"$JOBS" --target $TARGETS

# A block above the target's limit fails its allocation (the readers' failure
# path for huge sizes) instead of spending the run on mapping it; leaks are
# reported.
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cd "$ROOT"  # the programs' data/ is relative
status=0
for target in $TARGETS; do
    corpus=$(corpus_of "$target")
    mkdir -p "$WORK/$target/new"
    echo "== $target: $SECONDS_EACH s"
    # An input of at most 4096 bytes holds a few hundred points: a surface
    # file's larger blocks can only fail, so they fail at once instead of
    # every execution mapping and poisoning hundreds of megabytes (libFuzzer
    # itself takes one block of 20 MiB).
    case "$target" in
        fuzz_surface_file) limit=24 ;;
        *) limit=256 ;;
    esac
    if ASAN_OPTIONS="$ASAN_OPTIONS:max_allocation_size_mb=$limit" "$BUILD/tests/fuzz/$target" "$WORK/$target/new" "$ROOT/tests/fuzz/corpus/$corpus" \
        -max_total_time="$SECONDS_EACH" -max_len=4096 -timeout=10 -seed="${FUZZ_SEED:-0}" \
        -rss_limit_mb=2048 -malloc_limit_mb=65536 -print_final_stats=1 \
        -artifact_prefix="$WORK/$target/" >"$WORK/$target/log" 2>&1; then
        grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$WORK/$target/log" || true
    else
        tail -n 60 "$WORK/$target/log"
        echo "== $target: FINDING (log and input in $WORK/$target)"
        status=1
    fi
done
exit $status
