#!/bin/sh
# Starts ripla3 in the user's own folder, seeded from the installed data on
# first run (and with any file missing since), so S saves there and never
# into the installed files, and captures land there too.
set -eu
bin=$(cd "$(dirname "$0")" && pwd)
installed="$(dirname "$bin")/share/ripla/data"
folder="${XDG_DATA_HOME:-$HOME/.local/share}/ripla"
mkdir -p "$folder/data"
for file in "$installed"/*; do
    [ -e "$folder/data/$(basename "$file")" ] || cp "$file" "$folder/data/"
done
echo "ripla: working in $folder (surfaces saved to data/ripla.txt there, captures as scrnN.tga)" >&2
cd "$folder"
exec "$bin/ripla3" "$@"
