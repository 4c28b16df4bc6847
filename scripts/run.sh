#!/bin/sh
# Starts ripla3 from the repository root. With a display it opens the window;
# without one it plays the demo tour headless and says where the captures are.
set -eu
cd "$(dirname "$0")/.."
program=./build/ripla3
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
rm -f scrn*.tga
RIPLA_PLATFORM=headless RIPLA_SCRIPT=scripts/demo.txt "$program" -screencapture 1 "$@"
echo "No display: played the demo tour headless. Captures:"
ls -1 "$(pwd)"/scrn*.tga
