#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The viewer end to end under a virtual X server: start it on a three-page
# document, look at the caption, page with the keyboard, go to a page, resize
# the window, turn the wheel, take screenshots into the output folder and quit
# through the File menu.
# Usage: end_to_end.sh VELOMIRA OUTDIR   (DISPLAY set, e.g. by xvfb-run)
set -euo pipefail
velomira=$1
out=$2
rm -rf "$out"
mkdir -p "$out/xdg"
export XDG_CONFIG_HOME="$out/xdg"
root=$(cd "$(dirname "$0")/../.." && pwd)
pdf="$out/three-pages.pdf"
qpdf --empty --pages "$root/resources/sample.pdf" "$root/resources/sample.pdf" "$root/resources/sample.pdf" -- "$pdf"

fail() { echo "FAIL: $*" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
source "$(dirname "$0")/x11_helpers.sh"
same() { cmp -s "$out/$1.png" "$out/$2.png"; }
# shot NAME [PREVIOUS]: a screenshot; given the previous one, wait (up to
# fifteen seconds on a busy machine) until the screen differs from it.
shot() {
  sleep 0.5
  grab "$1"
  [ -n "${2:-}" ] || return 0
  local deadline=$((SECONDS + 15))
  while same "$1" "$2" && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.2
    grab "$1"
  done
}

"$velomira" "$pdf" >"$out/velomira.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Velomira - \[three-pages\.pdf\]' | head -n 1) ||
  fail "no window with the document's caption"
name=$(xdotool getwindowname "$wid")
[ "$name" = "Velomira - [three-pages.pdf]" ] || fail "caption is '$name'"
xdotool windowfocus --sync "$wid" || true
shot page1
xdotool key --clearmodifiers space
shot after-space page1
xdotool key --clearmodifiers BackSpace
shot after-backspace after-space
xdotool key --clearmodifiers ctrl+g
sleep 0.5
xdotool type --delay 50 3
xdotool key --clearmodifiers Return
shot after-goto after-backspace
kill -0 "$pid" 2>/dev/null || fail "the viewer ended while paging"

# A larger window refits the page; the wheel moves it up at fit width.
xdotool windowsize --sync "$wid" 1000 700 || true
shot resized after-goto
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -ge 990 ] || fail "the window did not grow (width $WIDTH)"
xdotool mousemove --window "$wid" 400 300
for _ in 1 2 3 4 5; do xdotool click 5; done
shot wheeled resized
kill -0 "$pid" 2>/dev/null || fail "the viewer ended while resizing"

# Every step changed what is shown.
same page1 after-space && fail "Space did not change the page"
same after-space after-backspace && fail "Backspace did not change the page"
same page1 after-goto && fail "Ctrl+G did not change the page"
same after-goto resized && fail "resizing did not refit the page"
same resized wheeled && fail "the wheel did not move the page"

# Quit through File > Exit: the settings are written on the way out. Without a
# window manager the focus does not come back by itself after the dialog.
xdotool windowfocus --sync "$wid" || true
xdotool key --clearmodifiers alt+f
sleep 0.5
xdotool key --clearmodifiers x
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the viewer did not quit from the File menu"
wait "$pid" || fail "the viewer exited with an error"
[ -f "$XDG_CONFIG_HOME/Tesselby/Velomira.ini" ] || fail "no settings file written"
grep -q '^Options=11101010000' "$XDG_CONFIG_HOME/Tesselby/Velomira.ini" || fail "settings: $(cat "$XDG_CONFIG_HOME/Tesselby/Velomira.ini")"
# A termination signal closes the window the same way: the settings are saved
# and the private temporary folder goes.
mkdir -p "$out/tmp"
rm -f "$XDG_CONFIG_HOME/Tesselby/Velomira.ini"
TMPDIR="$out/tmp" "$velomira" "$pdf" >>"$out/velomira.log" 2>&1 &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --name 'Velomira - \[three-pages\.pdf\]' >/dev/null ||
  fail "no window on the second start"
ours() { ls "$out/tmp" | grep '^velomira-' || true; }
[ -n "$(ours)" ] || fail "no private temporary folder while a document is open"
kill -TERM "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the viewer did not end on SIGTERM"
wait "$pid" || fail "the viewer exited with an error on SIGTERM"
[ -z "$(ours)" ] || fail "the temporary folder was left behind: $(ours)"
[ -f "$XDG_CONFIG_HOME/Tesselby/Velomira.ini" ] || fail "no settings file written on SIGTERM"
echo "end to end passed; screenshots in $out"
