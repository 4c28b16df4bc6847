#!/bin/sh
# Makes the README's pictures from the shipped scene: four stills at
# 512 x 384 through tools/contact_sheet (docs/screenshots/NAME.png) and a
# short animation of the rippling pool under the spinning lighting
# (docs/screenshots/pool.gif, with ImageMagick's convert); and a user's file
# as it opens, in each format (vase.png, vase-obj.png, own-format.png),
# checked to show what its caption says. Run from anywhere after building; the program
# plays a fixed script on a virtual clock. With the page built
# (scripts/build_web.sh) it also takes the page's picture
# (docs/screenshots/web-page.png) from the page running in Chromium, written
# only when it shows the scene.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$root/data" "$work/data"
cd "$work"
cat >stills.txt <<'SCRIPT'
frames 120
key P
key Enter
frames 2
key E
key Y
key Enter
frames 2
key E
key Y
key W
key D
key Enter
frames 2
key W
key D
key P
frames 100
key G
key Enter
frames 2
key Escape
SCRIPT
RIPLA_PLATFORM=headless RIPLA_FRAME_MS=20 RIPLA_SCRIPT=stills.txt \
    "$root/build/ripla3" -res 512x384 -screencapture 1 >/dev/null
"$root/build/tools/contact_sheet/contact_sheet" "$work" start scrn0.tga \
    environment-specular scrn1.tga wireframe-control-points scrn2.tga cracks-green scrn3.tga
for name in start environment-specular wireframe-control-points cracks-green; do
    cp "$name.png" "$root/docs/screenshots/$name.png"
done
rm -f scrn*.tga

# The animation: a short drag sets the lighting spinning, then 48 frames in a row.
cat >spin.txt <<'SCRIPT'
frames 150
move 256 192
press left 256 192
frames 1
move 276 192
release left 276 192
frames 10
key Enter
frames 60
key Escape
SCRIPT
RIPLA_PLATFORM=headless RIPLA_FRAME_MS=40 RIPLA_SCRIPT=spin.txt \
    "$root/build/ripla3" -res 512x384 -screencapture 48 >/dev/null
frames=$(ls scrn*.tga | sort -V)
convert -delay 8 -loop 0 $frames -auto-orient -resize 320x240 -layers Optimize "$root/docs/screenshots/pool.gif"
rm -f scrn*.tga

# A user's file as it opens, at its first frames: the vase as .bpt and as
# OBJ, and a file in Ripla's own format (the shipped scene named on the
# command line, so framed like any file the user opens).
cat >opened.txt <<'SCRIPT'
frames 3
key Enter
frames 2
key Escape
SCRIPT
for shot in vase:data/vase.bpt vase-obj:data/vase.obj own-format:data/ripla.txt; do
    name=${shot%%:*}
    rm -f scrn*.tga
    RIPLA_PLATFORM=headless RIPLA_FRAME_MS=20 RIPLA_SCRIPT=opened.txt \
        "$root/build/ripla3" -res 512x384 -screencapture 1 "$root/${shot#*:}" >/dev/null
    "$root/build/tools/contact_sheet/contact_sheet" "$work" "$name" scrn0.tga
    # The caption says framed and lit from the viewer's side: the model (what
    # is not the black background) fills a fair part of the picture, covers
    # its centre, and is well lit on average.
    cover=$(convert "$name.png" -colorspace gray -threshold 3% -format '%[fx:mean]' info:)
    level=$(convert "$name.png" -colorspace gray -format '%[fx:mean]' info:)
    centre=$(convert "$name.png" -colorspace gray -format '%[fx:p{w/2,h/2}]' info:)
    if ! awk -v c="$cover" -v l="$level" -v m="$centre" \
            'BEGIN { exit !(c > 0.08 && c < 0.9 && l / c > 0.25 && m > 0.1) }'; then
        echo "screenshots: ${shot#*:} is not shown framed and lit (share of the picture $cover," \
             "mean level on it $level / $cover, centre $centre)" >&2
        exit 1
    fi
    cp "$name.png" "$root/docs/screenshots/$name.png"
done
echo "wrote $root/docs/screenshots/{start,environment-specular,wireframe-control-points,cracks-green,vase,vase-obj,own-format}.png and pool.gif"

if [ -f "$root/build-web/web/index.html" ]; then
    (cd "$root/tests/web" && npm ci --no-audit --no-fund >/dev/null)
    node "$root/scripts/page_picture.mjs" "$root/docs/screenshots/web-page.png"
else
    echo "the page is not built (scripts/build_web.sh): docs/screenshots/web-page.png not made again" >&2
fi
