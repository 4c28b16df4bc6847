#!/bin/sh
# Installs the build into a scratch prefix and runs the launcher headless
# with a scratch home from another folder: it finds its data, S writes the
# user's copy, the installed file stays as it was, the menu entry and icon
# are there.
# Usage: install_test.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$work/err" ] && sed 's/^/  launcher: /' "$work/err" | tail -20
    exit 1
}
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(tail -3 "$work/install.log")"
prefix=$work/prefix
for file in bin/ripla bin/ripla2 bin/ripla3 lib/ripla/scene_gen lib/ripla/texture_gen lib/ripla/model_gen \
            share/ripla/data/ripla.txt share/ripla/data/tex.tga share/ripla/data/env.tga share/ripla/data/vase.bpt \
            share/applications/ripla.desktop share/icons/hicolor/64x64/apps/ripla.png; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
grep -q '^Exec=ripla$' "$prefix/share/applications/ripla.desktop" || fail "the menu entry does not start the launcher"
cp "$prefix/share/ripla/data/ripla.txt" "$work/installed.txt"

mkdir -p "$work/home" "$work/elsewhere"
launch() {
    printf "$1" >"$work/script"
    (cd "$work/elsewhere" && env -u XDG_DATA_HOME HOME="$work/home" RIPLA_PLATFORM=headless \
        RIPLA_FRAME_MS=20 RIPLA_SCRIPT="$work/script" "$prefix/bin/ripla" -screencapture 1 \
        >"$work/out" 2>"$work/err") || fail "the launcher ended with status $?"
}
user=$work/home/.local/share/ripla
# The first run seeds the user's folder from the installed data.
launch 'frames 3\nkey Escape\n'
cmp -s "$user/data/ripla.txt" "$work/installed.txt" || fail "no user copy of the surfaces in $user/data"
[ -s "$user/data/tex.tga" ] || fail "the user's folder was not seeded with the textures"
grep -q "$user" "$work/err" || fail "the launcher does not say where it works"
# The user's copy is the one read and saved: the last point (the saddle's,
# which the waves leave alone) written there with three decimals is
# rewritten by S with two, and the installed file stays.
last=$(($(wc -l <"$user/data/ripla.txt") - 1))
sed -i "${last}s/\$/0/" "$user/data/ripla.txt"
launch 'frames 3\nkey S\nframes 2\nkey Escape\n'
[ "$(tail -n 2 "$user/data/ripla.txt")" = "$(tail -n 2 "$work/installed.txt")" ] ||
    fail "S did not write the user's copy"
cmp -s "$prefix/share/ripla/data/ripla.txt" "$work/installed.txt" || fail "the installed surface file changed"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the launcher wrote into the folder it was started from"

# Started through a link on PATH, as a user or a package manager puts it there.
mkdir -p "$work/path"
ln -s "$prefix/bin/ripla" "$work/path/ripla"
rm -rf "$user"
printf 'frames 3\nkey Escape\n' >"$work/script"
(cd "$work/elsewhere" && env -u XDG_DATA_HOME HOME="$work/home" PATH="$work/path:$PATH" \
    RIPLA_PLATFORM=headless RIPLA_FRAME_MS=20 RIPLA_SCRIPT="$work/script" ripla \
    >"$work/out" 2>"$work/err") || fail "the launcher started through a link ended with status $?"
cmp -s "$user/data/ripla.txt" "$work/installed.txt" || fail "started through a link, it did not seed $user/data"

# A seeding copy cut short (a file-size limit standing in for a full disk)
# leaves no partial file behind, so the next run seeds the whole file.
rm -rf "$user"
(ulimit -f 4; launch 'frames 3\nkey Escape\n') >/dev/null 2>&1 && fail "the launcher ran with its data cut short"
launch 'frames 3\nkey Escape\n'
cmp -s "$user/data/ripla.txt" "$work/installed.txt" || fail "a copy cut short was kept as the user's file"
[ -z "$(ls -A "$user/data" | grep '[.]part$')" ] || fail "the cut copy left files behind: $(ls -A "$user/data")"

# Installed data missing: a plain message naming what is missing.
mv "$prefix/share/ripla/data/tex.tga" "$work/tex.tga"
rm -rf "$user"
(cd "$work/elsewhere" && env -u XDG_DATA_HOME HOME="$work/home" "$prefix/bin/ripla" >"$work/out" 2>"$work/err") &&
    fail "the launcher ran without its installed data"
grep -q "ripla: .*$prefix/share/ripla/data/tex.tga is missing" "$work/err" ||
    fail "no plain message for the missing data: $(cat "$work/err")"
echo PASS
