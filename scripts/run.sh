#!/bin/sh
# Starts ripla3 from the repository root. With a display it opens the window;
# without one it plays the demo tour headless on a virtual clock (the same
# pictures every time), turns the captures into PNG files and a contact sheet,
# and says where they are.
set -eu
cd "$(dirname "$0")/.."
program=./build/ripla3
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
rm -f scrn*.tga
RIPLA_PLATFORM=headless RIPLA_FRAME_MS=20 RIPLA_SCRIPT=scripts/demo.txt "$program" -screencapture 1 "$@"
# The tour names its captures in order: "# shot NAME" before each.
set --
number=0
for name in $(sed -n 's/^# shot //p' scripts/demo.txt); do
    set -- "$@" "$name" "scrn$number.tga"
    number=$((number + 1))
done
mkdir -p demo
./build/tools/contact_sheet/contact_sheet demo "$@"
echo "No display: played the demo tour headless. Every feature in one picture:"
echo "  $(pwd)/demo/demo.png"
echo "Each capture (the TGA originals are scrn*.tga here):"
for name in $(sed -n 's/^# shot //p' scripts/demo.txt); do
    echo "  $(pwd)/demo/$name.png"
done
