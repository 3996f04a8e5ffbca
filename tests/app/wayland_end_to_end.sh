#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The viewer on the Wayland platform end to end, under weston's headless back
# end (no X server at all): it opens a document, the crop tool is switched on
# with its toolbar button and a rectangle dragged with the mouse, Ctrl+X puts
# the area on the Wayland clipboard and Ctrl+C (tool off) the page's text,
# both read back with wl-paste and checked against a screenshot of the
# compositor and the engine's own text. Then a page under a yellow highlight
# annotation (multiplied over the page) must show yellow, with the words
# under it, on the compositor's screen.
# The headless back end has no seat: weston_input.so (built from
# weston_input.c) adds one that takes this script's pointer moves, button and
# key presses through a FIFO, so they reach the viewer the way a real mouse
# and keyboard do.
# Usage: wayland_end_to_end.sh VELOMIRA WESTON_INPUT_MODULE KESTREL OUTDIR
set -euo pipefail
velomira=$1
module=$(realpath "$2")  # weston looks for a relative name among its own modules
kestrel=$3
out=$4
rm -rf "$out"
mkdir -p "$out/xdg"
export XDG_CONFIG_HOME="$out/xdg"
root=$(cd "$(dirname "$0")/../.." && pwd)
pdf="$out/sample.pdf"
cp "$root/resources/sample.pdf" "$pdf"
source "$(dirname "$0")/x11_helpers.sh"  # within

# A private runtime folder (short: it holds the compositor's socket).
runtime=$(mktemp -d /tmp/velomira-wayland.XXXXXX)
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=velomira-test
unset DISPLAY  # nothing may fall back to an X server
export VELOMIRA_WESTON_INPUT="$runtime/input"
mkfifo "$VELOMIRA_WESTON_INPUT"
log="$out/weston.log"
weston_pid= pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --debug lets weston-screenshooter take the screen; the pixman renderer
# draws it (the headless default draws nothing).
weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 --socket="$WAYLAND_DISPLAY" \
  --idle-time=0 --modules="$module" --log="$log" --debug >"$out/weston.out" 2>&1 &
weston_pid=$!
seat_ready() { grep -q 'weston-input: reading commands' "$log" 2>/dev/null; }
within 30 seat_ready || fail "weston did not start with the input seat: $(tail -n 5 "$log" "$out/weston.out" 2>/dev/null)"

send() { printf '%s\n' "$*" >"$VELOMIRA_WESTON_INPUT"; sleep 0.1; }
# click X Y: the left button at (X, Y) of the window.
click() { send move $((wx + $1)) $((wy + $2)); send down; send up; }
shot() {
  rm -f "$out"/wayland-screenshot-*.png
  (cd "$out" && timeout 20 weston-screenshooter >/dev/null 2>&1) || return 1
  mv "$out"/wayland-screenshot-*.png "$out/$1.png"
}
# settle NAME: a screenshot once the screen has stopped changing.
settle() {
  shot "$1" || fail "no screenshot"
  local deadline=$((SECONDS + 15))
  while sleep 0.3 && shot "$1-next" && ! cmp -s "$out/$1.png" "$out/$1-next.png" && [ "$SECONDS" -lt "$deadline" ]; do
    mv "$out/$1-next.png" "$out/$1.png"
  done
  rm -f "$out/$1-next.png"
}
# The box (WxH+X+Y in the window) where two screenshots differ inside the
# window (the panel's clock may change outside it); empty when they are equal.
diffbox() {
  convert "$out/$1.png" "$out/$2.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage \
    -compose difference -composite -threshold 0 -format '%@' info: 2>/dev/null | grep -v '^0x0' || true
}
# The pointer is drawn into the screenshots: it waits outside the window for them.
park() { send move 5 $((wy + wh + 20)); }
ae() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# open FILE: the viewer started on FILE; once its window, captioned with the
# file's name, has the keyboard, its size and place on the screen.
open_viewer() {
  local name
  name=$(basename "$1")
  QT_QPA_PLATFORM=wayland QT_WAYLAND_DISABLE_WINDOWDECORATION=1 "$velomira" "$1" >"$out/velomira.log" 2>&1 &
  pid=$!
  shown() {
    send state
    geometry=$(grep -F "weston-input: window \"Velomira - [$name]\" " "$log" | tail -n 1 | awk '{print $NF}')
    [ -n "$geometry" ]
  }
  within 60 shown || fail "no window with the document's caption ($(kill -0 "$pid" 2>/dev/null && echo running ||
    echo "ended: $(tail -n 3 "$out/velomira.log")"))"
  IFS='x+' read -r ww wh wx wy <<<"$geometry"
  echo "window ${ww}x${wh} at $wx,$wy"
}
# close: the viewer ended as the desktop ends it.
close_viewer() {
  kill -0 "$pid" 2>/dev/null || fail "the viewer ended"
  kill -TERM "$pid"
  wait "$pid" || true
  pid=
}
open_viewer "$pdf"

# The first status panel ("Ready.", "Select an area to crop.") in a screenshot.
panel() { convert "$out/$1.png" -crop "240x16+$((wx + 4))+$((wy + wh - 20))" +repage "$out/$1-panel.png"; }
# crop_tool NAME BEFORE: the crop tool switched by its key where it has one
# (Ctrl+K), else by its toolbar button, the eighth, after the paging buttons;
# the status panel tells which took.
panel_changed() { shot "$1" && panel "$1" && [ "$(ae "$out/$1-panel.png" "$out/$2-panel.png")" != 0 ]; }
crop_tool() {
  panel "$2"
  send key 29 37
  if ! within 10 panel_changed "$1" "$2"; then
    click 264 38
    park
    within 15 panel_changed "$1" "$2" || fail "the crop tool did not switch (see $1.png)"
  fi
  settle "$1"
}
park
settle opened
crop_tool tool-on opened

x1=120 y1=140 x2=321 y2=241
send move $((wx + x1)) $((wy + y1))
send down
for step in 1 2 3 4; do send move $((wx + x1 + (x2 - x1) * step / 4)) $((wy + y1 + (y2 - y1) * step / 4)); done
send up
park
# The handles on the outline's corners stand out from it by their reach.
reach=3
outline() { shot ants-1 && box=$(diffbox tool-on ants-1) && [ "${box%%+*}" = $((202 + 2 * reach))x$((102 + 2 * reach)) ]; }
within 15 outline || fail "no 202x102 outline after the drag (${box:-none}; is the crop button where expected?)"
IFS='x+' read -r bw bh bx by <<<"$box"
bw=$((bw - 2 * reach)) bh=$((bh - 2 * reach)) bx=$((bx + reach)) by=$((by + reach))
box="${bw}x${bh}+${bx}+${by}"
[ "$bx" -eq "$x1" ] && [ "$by" -eq "$y1" ] || fail "outline at $box in the window, expected at $x1,$y1"
# The page under the area as dragged (the outline's left and top column and
# row to the right and bottom one, which it leaves out), as it was before the
# drag, without the handles.
convert "$out/tool-on.png" -crop "$((bw - 1))x$((bh - 1))+$((wx + bx))+$((wy + by))" +repage "$out/area.png"

# Ctrl+X: the Wayland clipboard holds what the screen shows under the area.
send key 29 45
pasted() { wl-paste --no-newline --type image/png >"$out/copied.png" 2>/dev/null && [ -s "$out/copied.png" ]; }
within 15 pasted || fail "no picture on the Wayland clipboard"
identify "$out/copied.png" >/dev/null || fail "the clipboard's picture is not a PNG"
[ "$(ae "$out/copied.png" "$out/area.png")" = 0 ] ||
  fail "the copied picture differs from the screen under the area ($(identify -format '%wx%h' "$out/copied.png"))"

# The tool off and Ctrl+C: the page's text. wl-paste takes the keyboard for a
# moment; a click on the status bar gives it back to the viewer.
click 400 $((wh - 10))
park
shot before-tool-off  # the ants march: the screen never settles
crop_tool tool-off before-tool-off
first=$("$kestrel" text "$pdf" --page 1 | head -n 1)
copied() {
  click 400 $((wh - 10))
  send key 29 46
  got=$(wl-paste --no-newline --type text/plain 2>/dev/null) && [[ "$got" == *"$first"* ]]
}
within 20 copied || fail "Ctrl+C did not put the page's first line \"$first\" on the clipboard (got \"${got:-}\")"
[[ "$got" == *$'\n'* && "$got" != *$'\r'* ]] || fail "the copied text's lines do not end with LF alone"

close_viewer

# A Highlight annotation is drawn multiplied over the page. The page's pixels
# reach the compositor through a buffer with alpha: the yellow, and the words
# under it, must be on the screen as the engine draws them, not holes.
marked="$out/marked.pdf"
python3 "$(dirname "$0")/highlight_pdf.py" "$marked"
open_viewer "$marked"
park
settle marked
convert "$out/marked.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage "$out/marked-window.png"
# share COLOUR FILE: the share of FILE's pixels within 10% of COLOUR.
share() {
  convert "$2" -alpha off -fuzz 10% -fill '#ff0000' -opaque "$1" -fill '#000000' +opaque '#ff0000' \
    -fill '#ffffff' -opaque '#ff0000' -format '%[fx:mean]' info:
}
yellow=$(share '#ffff00' "$out/marked-window.png")
awk -v s="$yellow" 'BEGIN { exit !(s > 0.2) }' ||
  fail "the highlight is not on the screen: $yellow of the window is yellow (see marked.png)"
# The words under it: dark pixels inside the yellow's box.
convert "$out/marked-window.png" -alpha off -fuzz 10% -fill '#000000' +opaque '#ffff00' -trim "$out/yellow-box.png"
box=$(identify -format '%wx%h%X%Y' "$out/yellow-box.png")
convert "$out/marked-window.png" -crop "$box" +repage "$out/highlighted.png"
dark=$(share '#000000' "$out/highlighted.png")
awk -v s="$dark" 'BEGIN { exit !(s > 0.01) }' ||
  fail "the words under the highlight are not on the screen ($dark of the yellow's box is dark; see marked.png)"
echo "highlight: $yellow of the window yellow, $dark of its box dark"
close_viewer
echo "wayland end to end passed; screenshots in $out"
