#!/bin/sh
# Starts ripla3 in the user's own folder, seeded from the installed data on
# first run (and with any file missing since), so S saves there and never
# into the installed files, and captures land there too.
set -eu
# The real place of the launcher, not of a link to it on PATH.
self=$(readlink -f "$0")
bin=$(dirname "$self")
installed="$(dirname "$bin")/share/ripla/data"
folder="${XDG_DATA_HOME:-$HOME/.local/share}/ripla"
for name in ripla.txt tex.tga env.tga; do
    if [ ! -f "$installed/$name" ]; then
        echo "ripla: the installed data is incomplete: $installed/$name is missing; reinstall ripla" >&2
        exit 1
    fi
done
mkdir -p "$folder/data"
# Each copy goes to a temporary file renamed into place, so a copy cut short
# leaves no partial file that later runs would take for the user's own.
partial=""
trap '[ -z "$partial" ] || rm -f "$partial"' EXIT
for file in "$installed"/*; do
    name=$(basename "$file")
    [ -e "$folder/data/$name" ] && continue
    partial="$folder/data/.$name.part"
    rm -f "$partial"
    cp "$file" "$partial"
    mv "$partial" "$folder/data/$name"
    partial=""
done
echo "ripla: working in $folder (surfaces saved to data/ripla.txt there, captures as scrnN.tga)" >&2
cd "$folder"
exec "$bin/ripla3" "$@"
