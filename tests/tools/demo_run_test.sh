#!/bin/sh
# scripts/run.sh without a display, in a scratch copy of the repository with a
# two-shot tour: the tour plays in demo/ and writes nothing else (a capture
# of the user's in the root stays), and without the contact sheet tool it
# stops before the tour with a message naming libpng.
# Usage: demo_run_test.sh RIPLA3 CONTACT_SHEET
set -u
program=$1
sheet=$2
source_root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$work/err" ] && sed 's/^/  run.sh: /' "$work/err" | tail -20
    exit 1
}
root=$work/root
mkdir -p "$root/scripts" "$root/data" "$root/build/tools/contact_sheet"
cp "$source_root/scripts/run.sh" "$root/scripts/"
cp "$source_root/data/ripla.txt" "$source_root/data/tex.tga" "$source_root/data/env.tga" "$root/data/"
printf 'frames 2\n# shot first\nkey Enter\nframes 2\n# shot second\nkey Enter\nframes 2\nkey Escape\n' \
    >"$root/scripts/demo.txt"
ln -s "$program" "$root/build/ripla3"
echo "the user's own capture" >"$root/scrn0.tga"
run() {
    (env -u DISPLAY -u WAYLAND_DISPLAY sh "$root/scripts/run.sh" >"$work/out" 2>"$work/err")
}

# No contact sheet tool: a message before the tour starts.
run && fail "run.sh went on without the contact sheet tool"
grep -q "libpng" "$work/err" || fail "no word of libpng when the tool is missing"
[ ! -e "$root/demo" ] || fail "the tour started without the contact sheet tool"

ln -s "$sheet" "$root/build/tools/contact_sheet/contact_sheet"
(cd "$root" && find . -path ./demo -prune -o -print | sort) >"$work/before"
run || fail "run.sh ended with status $?"
for name in first second demo; do
    [ -s "$root/demo/$name.png" ] || fail "no demo/$name.png"
done
[ "$(cat "$root/scrn0.tga")" = "the user's own capture" ] || fail "the user's scrn0.tga was touched"
(cd "$root" && find . -path ./demo -prune -o -print | sort) >"$work/after"
cmp -s "$work/before" "$work/after" || fail "run.sh wrote outside demo/: $(diff "$work/before" "$work/after")"
cmp -s "$source_root/data/ripla.txt" "$root/data/ripla.txt" || fail "the data was changed"
echo PASS
