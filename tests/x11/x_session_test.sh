#!/bin/sh
# Drives a program in a real X server with real input events (XTEST through
# xdotool), as a user would: keys, held arrows, a drag, a click, a capture run,
# the resolution toggle twice and Escape. Waits on what can be observed (files,
# window size, pixels), never on fixed sleeps alone.
# A last run opens a file named on the command line and takes one dropped on
# its window through the X drag and drop protocol (XDND_DROP).
# Usage: x_session_test.sh PROGRAM SOURCE_ROOT WM_CLOSE XDND_DROP
set -u
# The system's display libraries leak a little at exit (sanitizer builds); the
# program's own memory is checked by the headless runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
program=$1
root=$2
wm_close=$3
xdnd_drop=$4
TIMEOUT=${X_TEST_TIMEOUT:-60}

for tool in Xvfb xdotool xwininfo import compare convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    if [ -n "${X_TEST_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$work/program.err" ] && sed 's/^/  program: /' "$work/program.err" | tail -20
    exit 1
}

# Repeats a command every 0.2 s until it succeeds or TIMEOUT seconds pass.
wait_for() {
    what=$1
    shift
    deadline=$(($(date +%s) + TIMEOUT))
    while ! "$@" >/dev/null 2>&1; do
        [ "$(date +%s)" -ge "$deadline" ] && fail "timed out waiting for $what"
        [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null && fail "the program ended while waiting for $what"
        sleep 0.2
    done
}

# The program ends within the time limit with status 0; $1 says after what.
expect_clean_end() {
    deadline=$(($(date +%s) + TIMEOUT))
    while kill -0 "$program_pid" 2>/dev/null; do
        [ "$(date +%s)" -ge "$deadline" ] && fail "the program did not end after $1"
        sleep 0.2
    done
    wait "$program_pid"
    status=$?
    program_pid=
    [ "$status" -eq 0 ] || fail "exit status $status after $1"
}

# The display number comes back on a pipe once the server is ready. No reset
# when the last client leaves: a program started just then would lose its window.
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for "the X server" test -s "$work/display"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# A private working directory with the shipped data, so nothing here touches the repository.
cp -r "$root/data" "$work/data"
cd "$work" || exit 1
RIPLA_PLATFORM=sdl "$program" -res 1024x768 -screencapture 2 >"$work/program.out" 2>"$work/program.err" &
program_pid=$!

window=
find_window() { window=$(xdotool search --onlyvisible --name '^Ripla$' | head -n 1) && [ -n "$window" ]; }
wait_for "the window" find_window
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

window_size_is() {
    xdotool getwindowgeometry "$window" | grep -q "Geometry: $1"
}
wait_for "a 1024x768 window" window_size_is 1024x768

# Screenshot of the window, cropped to the part below the console's top text rows.
shot() { import -silent -window "$window" "$1"; }
scene_part() { convert "$1" -crop 1024x600+0+168 +repage "$2"; }
pixels_differing() {
    compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1
}
# At least 2% of the pixels are lit.
not_black() {
    lit=$(convert "$1" -colorspace Gray -threshold 6% -format '%[fx:int(mean*1000)]' info:)
    [ "$lit" -gt 20 ]
}

press() { xdotool key --delay 50 "$@"; }

lit_window() { shot "$work/first.png" && not_black "$work/first.png"; }
wait_for "the scene in the window (not a black image)" lit_window

press p  # waves paused: from here only the spin moves the image

# F1 shows the help screen over the image, below the statistics line.
help_part() { convert "$1" -crop 1024x300+0+24 +repage "$2"; }
shot "$work/no_help.png"
help_part "$work/no_help.png" "$work/a.png"
press F1
# A loaded machine may take a while to draw the next frame: look until it shows.
help_shown() {
    shot "$work/help.png" && help_part "$work/help.png" "$work/b.png" &&
        [ "$(pixels_differing "$work/a.png" "$work/b.png")" -gt 2000 ]
}
wait_for "the help screen after F1" help_shown
press w
xdotool keydown Left
sleep 1
xdotool keyup Left
press w
press F1

# A left-button drag sets the lighting spinning: the image keeps changing. Every
# frame turns the view by the pointer's distance from the centre, so all mouse
# work stays near it to keep the scene in view.
# The move and the release come together, as in a quick flick: a release
# where the last frame found the pointer would stop the spin instead.
xdotool mousemove --window "$window" 512 384 mousedown 1
sleep 0.3
xdotool mousemove --window "$window" 560 400 mouseup 1
# Two screenshots some time apart, cropped to the scene: a.png and b.png, and
# how many pixels differ.
scene_change() {
    shot "$work/scene_a.png" && sleep "$1" && shot "$work/scene_b.png" &&
        scene_part "$work/scene_a.png" "$work/a.png" && scene_part "$work/scene_b.png" "$work/b.png" &&
        pixels_differing "$work/a.png" "$work/b.png"
}
spinning() { [ "$(scene_change 1)" -gt 100 ]; }
wait_for "the lighting spinning after a drag" spinning

# Control points shown, a click picks one (nothing to observe from outside but that the
# program goes on), then hidden again.
press d
xdotool mousemove --window "$window" 512 420 click 1
press d

# A click without movement stops the spin: the image stands still.
xdotool mousemove --window "$window" 512 384
sleep 0.3
xdotool click 1
standing_still() { [ "$(scene_change 0.5)" -lt 200 ]; }
wait_for "the image standing still after a click" standing_still

# Without the focus the pointer is the user's: the program neither warps it nor
# turns the view by it.
root_window=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
xdotool windowfocus "$root_window"
xdotool mousemove 100 100
sleep 0.5
shot "$work/unfocused.png"
xdotool getmouselocation | grep -q "x:100 y:100" || fail "the pointer was warped while the window had no focus"
scene_part "$work/unfocused.png" "$work/b.png"
[ "$(pixels_differing "$work/a.png" "$work/b.png")" -lt 200 ] || fail "the view turned by a pointer outside the focused window"
xdotool windowfocus "$window"
wait_for "the pointer back at the centre" sh -c 'xdotool getmouselocation | grep -q "x:512 y:384"'

# Enter starts a capture run of two frames; the capture matches the window where no text is.
press Return
wait_for "two capture files" test -s "$work/scrn1.tga"
[ -s "$work/scrn0.tga" ] || fail "scrn0.tga is missing"
sleep 0.5
shot "$work/window.png"
convert "$work/scrn1.tga" -auto-orient "$work/capture.png" || fail "scrn1.tga is not a readable TGA"
scene_part "$work/capture.png" "$work/a.png"
scene_part "$work/window.png" "$work/b.png"
not_black "$work/a.png" || fail "the capture is black"
differing=$(pixels_differing "$work/a.png" "$work/b.png")
[ "$differing" -lt 3000 ] || fail "the capture differs from the window in $differing pixels"

# M twice: the window follows the display to 640 x 480 and back.
press m
wait_for "a 640x480 window" window_size_is 640x480
press m
wait_for "a 1024x768 window again" window_size_is 1024x768

press Escape
expect_clean_end "Escape"

# The window manager's close button ends the program like Escape.
RIPLA_PLATFORM=sdl "$program" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
wait_for "the window of a second run" find_window
wait_for "the scene in the second window" lit_window
"$wm_close" "$window" || fail "could not send the close request"
expect_clean_end "the close request"

# Started with the pointer outside its window and away from the screen's centre,
# the program shows the start view: the ground fills the bottom of the window,
# the sky above the horizon is empty (a view turned by the pointer's offset,
# some 50 degrees, shows neither).
xdotool mousemove 900 700
RIPLA_PLATFORM=sdl "$program" -res 640x480 >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
wait_for "the window of a third run" find_window
wait_for "a 640x480 window" window_size_is 640x480
wait_for "the scene in the third window" lit_window
sleep 0.5
shot "$work/third.png"
lit_per_mille() {
    convert "$1" -crop "$2" +repage -colorspace Gray -threshold 3% -format '%[fx:int(mean*1000)]' info:
}
ground=$(lit_per_mille "$work/third.png" 640x40+0+430)
sky=$(lit_per_mille "$work/third.png" 640x100+0+60)
[ "$ground" -gt 800 ] && [ "$sky" -lt 50 ] ||
    fail "the first view is turned by the pointer (ground $ground, sky $sky per mille lit)"
"$wm_close" "$window" || fail "could not send the close request"
expect_clean_end "the close request of the third run"

# A file of one's own named on the command line: the window is named after it
# and shows it. Then another is dropped on the window, as a file manager drops
# one (its name has a blank, which the drop carries escaped): the window takes
# its name and shows it instead.
awk 'BEGIN { print 1; print "3 3"
             for (i = 0; i < 4; i++) for (j = 0; j < 4; j++)
                 print 1 - 2 * j / 3, (i % 3 && j % 3) ? -0.5 : 0, 1 - 2 * i / 3 }' >"$work/patch.bpt"
cp "$work/data/ripla.txt" "$work/my scene.txt"
find_named_window() {
    window=$(xdotool search --onlyvisible --name "^Ripla - $1\$" | head -n 1) && [ -n "$window" ]
}
RIPLA_PLATFORM=sdl "$program" -res 640x480 "$work/patch.bpt" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
wait_for "a window named after patch.bpt" find_named_window 'patch\.bpt'
wait_for "the opened patch in the window" lit_window
shot "$work/patch.png"
scene_part() { convert "$1" -crop 640x400+0+80 +repage "$2"; }
"$xdnd_drop" "$window" "$work/my scene.txt" || fail "the window did not take the dropped file"
wait_for "the window named after the dropped file" find_named_window 'my scene\.txt'
shows_another() {
    shot "$work/dropped.png" && scene_part "$work/patch.png" "$work/a.png" &&
        scene_part "$work/dropped.png" "$work/b.png" &&
        [ "$(pixels_differing "$work/a.png" "$work/b.png")" -gt 5000 ] && not_black "$work/b.png"
}
wait_for "the dropped file in the window" shows_another
grep -q "couldn't" "$work/program.err" && fail "a box said a file could not be read"
"$wm_close" "$window" || fail "could not send the close request"
expect_clean_end "the close request of the run with files"
echo "PASS"
