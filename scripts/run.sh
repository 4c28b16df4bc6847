#!/bin/sh
# Starts ripla3 from the repository root. With a display it opens the window;
# without one it plays the demo tour headless on a virtual clock (the same
# pictures every time) in demo/tour, a folder of its own with its own copy of
# the data, turns the captures into PNG files and a contact sheet in demo/,
# and says where they are. Nothing outside demo/ is written.
set -eu
cd "$(dirname "$0")/.."
program=./build/ripla3
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
# Checked first: the tour takes a while and is of little use without its pictures.
sheet=./build/tools/contact_sheet/contact_sheet
if [ ! -x "$sheet" ]; then
    echo "run.sh: $sheet is missing: it needs libpng (apt-get install libpng-dev)," \
         "then configure and build again (cmake -S . -B build && cmake --build build -j2)" >&2
    exit 1
fi
[ -x "$program" ] || { echo "run.sh: $program is missing: build it first" >&2; exit 1; }
tour=demo/tour
mkdir -p "$tour/data"
cp data/ripla.txt data/tex.tga data/env.tga "$tour/data/"
rm -f "$tour"/scrn*.tga
(cd "$tour" && RIPLA_PLATFORM=headless RIPLA_FRAME_MS=20 RIPLA_SCRIPT=../../scripts/demo.txt \
    "../../$program" -screencapture 1 "$@")
# The tour names its captures in order: "# shot NAME" before each.
set --
number=0
for name in $(sed -n 's/^# shot //p' scripts/demo.txt); do
    set -- "$@" "$name" "$tour/scrn$number.tga"
    number=$((number + 1))
done
"$sheet" demo "$@"
echo "No display: played the demo tour headless. Every feature in one picture:"
echo "  $(pwd)/demo/demo.png"
echo "Each capture (the TGA originals are in $(pwd)/$tour):"
for name in $(sed -n 's/^# shot //p' scripts/demo.txt); do
    echo "  $(pwd)/demo/$name.png"
done
