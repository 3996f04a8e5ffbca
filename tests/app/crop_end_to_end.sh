#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The crop tool end to end under a virtual X server: switch the tool on with
# its menu item's key, drag a rectangle with the mouse, and check what the copy
# commands put on the X clipboard against screenshots of the page.
# Usage: crop_end_to_end.sh VELOMIRA KESTREL OUTDIR   (DISPLAY set, e.g. by xvfb-run)
set -euo pipefail
velomira=$1
kestrel=$2
out=$3
rm -rf "$out"
mkdir -p "$out/xdg"
export XDG_CONFIG_HOME="$out/xdg"
root=$(cd "$(dirname "$0")/../.." && pwd)
pdf="$out/sample.pdf"
cp "$root/resources/sample.pdf" "$pdf"

source "$(dirname "$0")/x11_helpers.sh"
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
# The box (WxH+X+Y) where two screenshots differ; empty when they are equal.
diffbox() {
  convert "$out/$1.png" "$out/$2.png" -compose difference -composite -threshold 0 -format '%@' info: 2>/dev/null |
    grep -v '^0x0' || true
}
# Pixels that differ between two pictures (0 when equal).
ae() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# settle NAME: a screenshot once the screen has stopped changing.
settle() {
  grab "$1"
  local deadline=$((SECONDS + 15))
  while sleep 0.3 && grab "$1-next" && ! cmp -s "$out/$1.png" "$out/$1-next.png" && [ "$SECONDS" -lt "$deadline" ]; do
    mv "$out/$1-next.png" "$out/$1.png"
  done
  rm -f "$out/$1-next.png"
}

"$velomira" "$pdf" >"$out/velomira.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Velomira - \[sample\.pdf\]' | head -n 1) ||
  fail "no window with the document's caption"
xdotool windowfocus --sync "$wid" || true
eval "$(xdotool getwindowgeometry --shell "$wid")"
wx=$X
wy=$Y
sleep 0.5

# The crop tool from the keyboard: its menu item's shortcut.
xdotool key --clearmodifiers ctrl+k
settle tool-on

# Drag a rectangle over the page.
x1=$((wx + 120)) y1=$((wy + 140)) x2=$((wx + 321)) y2=$((wy + 241))
drag "$x1" "$y1" "$x2" "$y2"
# The handles on the outline's corners stand out from it by their reach.
reach=3
outline() { grab ants-1 && box=$(diffbox tool-on ants-1) && [ "${box%%+*}" = $((202 + 2 * reach))x$((102 + 2 * reach)) ]; }
within 15 outline || true
[ -n "$box" ] || fail "no outline appeared after the drag (is the crop button where expected?)"
IFS='x+' read -r bw bh bx by <<<"$box"
echo "outline and handles at $box"
bw=$((bw - 2 * reach)) bh=$((bh - 2 * reach)) bx=$((bx + reach)) by=$((by + reach))
box="${bw}x${bh}+${bx}+${by}"
# The outline spans the drag (the page holds both corners).
[ "$bw" -eq 202 ] && [ "$bh" -eq 102 ] || fail "outline is $box, expected 202x102"
[ "$bx" -eq "$x1" ] && [ "$by" -eq "$y1" ] || fail "outline at $box, expected at $x1,$y1"

# The ants march: a later screenshot differs only on the outline.
marched() { grab ants-2 && moved=$(diffbox ants-1 ants-2) && [ -n "$moved" ]; }
within 15 marched || fail "the outline did not move"
IFS='x+' read -r mw mh mx my <<<"$moved"
[ "$mx" -ge "$bx" ] && [ "$my" -ge "$by" ] && [ $((mx + mw)) -le $((bx + bw)) ] && [ $((my + mh)) -le $((by + bh)) ] ||
  fail "the ants changed pixels outside the outline ($moved against $box)"
inside="$((bw - 2))x$((bh - 2))+$((bx + 1))+$((by + 1))"
convert "$out/ants-1.png" -crop "$inside" +repage "$out/inside-1.png"
convert "$out/ants-2.png" -crop "$inside" +repage "$out/inside-2.png"
[ "$(ae "$out/inside-1.png" "$out/inside-2.png")" = 0 ] || fail "the ants changed pixels inside the outline"
# The page under the area as dragged (the outline's left and top column and
# row to the right and bottom one, which it leaves out), as it was before the
# drag: what every picture command takes, at one size.
area="$((bw - 1))x$((bh - 1))+${bx}+${by}"
convert "$out/tool-on.png" -crop "$area" +repage "$out/area-clean.png"

# Ctrl+X: the clipboard holds what the screen shows under the area.
echo -n empty | xclip -selection clipboard
xdotool key --clearmodifiers ctrl+x
pasted() { xclip -selection clipboard -t image/png -o >"$out/$1" 2>/dev/null && [ -s "$out/$1" ]; }
within 15 pasted copied.png || fail "no picture on the clipboard"
identify "$out/copied.png" >/dev/null || fail "the clipboard's picture is not a PNG"
[ "$(ae "$out/copied.png" "$out/area-clean.png")" = 0 ] ||
  fail "the copied picture differs from the screen under the area ($(identify -format '%wx%h' "$out/copied.png"))"
# Beside the picture, the area as SVG and PDF for drawing and office programs.
targets=$(xclip -selection clipboard -t TARGETS -o)
for type in image/png image/svg+xml application/pdf; do
  grep -qx "$type" <<<"$targets" || fail "the clipboard offers no $type (it offers: $(echo $targets))"
done
xclip -selection clipboard -t image/svg+xml -o >"$out/copied.svg"
grep -q "<svg" "$out/copied.svg" || fail "the clipboard's image/svg+xml is no SVG"
xclip -selection clipboard -t application/pdf -o >"$out/copied.pdf"
[ "$(head -c 5 "$out/copied.pdf")" = "%PDF-" ] || fail "the clipboard's application/pdf is no PDF"

# Ctrl+I, a resolution twice the display's, OK: the area at twice the size.
xdotool key --clearmodifiers ctrl+i
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Settings$' | head -n 1) || fail "no adjust window"
xdotool windowfocus --sync "$dialog" || true
settle adjust-window
# Focus starts on the chosen resolution item; the DPI edit follows it.
xdotool key --clearmodifiers Tab ctrl+a
selected() { dpi=$(xclip -selection primary -o 2>/dev/null) && [[ "$dpi" =~ ^[0-9]+$ ]]; }
within 10 selected || fail "the DPI edit did not take the focus (selection '${dpi:-}')"
xdotool type --delay 30 "$((2 * dpi))"
xdotool key --clearmodifiers Tab
settle adjust-preview
# Then the track bar, Rotate and OK.
xdotool key --clearmodifiers Tab Tab space
closed() { ! xdotool search --onlyvisible --name '^Settings$' >/dev/null 2>&1; }
within 15 closed || fail "the adjust window did not close on OK"
expected="$((2 * (bw - 1)))x$((2 * (bh - 1)))"
adjusted() { pasted adjusted.png && size=$(identify -format '%wx%h' "$out/adjusted.png") && [ "$size" = "$expected" ]; }
within 15 adjusted || fail "the adjusted copy is ${size:-missing}, expected twice $((bw - 1))x$((bh - 1))"
grab after-adjust

# Ctrl+C with the tool off: the page's text, as the engine's own text command
# reads it. (The rectangle above starts inside its lines, and a line counts
# as inside an area only when it starts there.)
xdotool windowfocus --sync "$wid" || true
xdotool key --clearmodifiers ctrl+k
echo before | xclip -selection clipboard
# Asked again until the tool is off and the copy has arrived.
copied() {
  xdotool key --clearmodifiers ctrl+c
  sleep 0.3
  got=$(xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null) && [ "$got" != before ]
}
within 15 copied || fail "Ctrl+C copied no text"
echo "$got" >"$out/copied.txt"
first=$("$kestrel" text "$pdf" --page 1 | head -n 1)
[[ "$got" == *"$first"* ]] || fail "the copied text lacks the page's first line \"$first\""
# Lines end as on Linux, in both text targets a paste may ask for.
for target in UTF8_STRING text/plain; do
  file="$out/copied-${target//\//-}.txt"
  xclip -selection clipboard -t "$target" -o >"$file" 2>/dev/null || fail "no $target on the clipboard"
  [ "$(tr -cd '\n' <"$file" | wc -c)" -gt 0 ] || fail "the copied $target text has one line only"
  ! grep -q $'\r' "$file" || fail "the copied $target text ends lines with CR LF"
done

kill -0 "$pid" 2>/dev/null || fail "the viewer ended while cropping"
kill -TERM "$pid"
wait "$pid" || true
echo "crop end to end passed; screenshots in $out"
