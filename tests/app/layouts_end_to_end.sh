#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The page layouts end to end under a virtual X server, on a document of five
# pages each filled with its own colour, so that a screenshot of the window
# tells which pages are shown and how much of each:
# - Continuous (the layout of a new settings file): a click on page 1's link
#   shows page 4, and Alt+Left returns to page 1; the wheel, notch by notch,
#   brings page 3 and shows on the way the end of one page and the start of
#   the next together;
# - Two Pages (View > Page Layout from the keyboard): page 1 alone, then
#   Page Down shows pages 2 and 3 side by side;
# - back in Continuous, the crop tool on page 2: the copy, Save As (the area's
#   text) and Quick Save (the area's picture) all take page 2.
# Usage: layouts_end_to_end.sh SCALE VELOMIRA OUTDIR   (DISPLAY set)
set -euo pipefail
scale=$1
velomira=$2
out=$3
rm -rf "$out"
mkdir -p "$out/xdg/Tesselby" "$out/saved"
export XDG_CONFIG_HOME="$out/xdg"
ini="$XDG_CONFIG_HOME/Tesselby/Velomira.ini"
here=$(cd "$(dirname "$0")" && pwd)
pdf="$out/pages.pdf"

source "$here/x11_helpers.sh"
pid=
# How long a check waits for the window to show what it should. The viewer
# follows a click at once, but on a busy machine the pages it then shows may
# reach the screen half a minute or more later: a check gives up only when
# nothing could be that slow, and passes as soon as the window shows it.
patience=180
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }

colours=(ff0000 00c000 0000ff c000c0 00c0c0)
# Five letter pages, each one colour with "Page N" in black; page 1 has an
# orange link to page 4.
PYTHONPATH="$here" python3 - "$pdf" "${colours[@]}" <<'PY'
import sys
import small_pdf
out, colours = sys.argv[1], sys.argv[2:]
kids = " ".join("%d 0 R" % (4 + 2 * i) for i in range(5))
objects = {1: "<< /Type /Catalog /Pages 2 0 R >>",
           2: "<< /Type /Pages /Kids [%s] /Count 5 >>" % kids,
           3: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
           14: "<< /Type /Annot /Subtype /Link /Rect [72 650 272 710] /Border [0 0 0] /Dest [10 0 R /XYZ null null null] >>"}
for i, colour in enumerate(colours):
    r, g, b = (int(colour[k:k + 2], 16) / 255 for k in (0, 2, 4))
    content = "%.3f %.3f %.3f rg 0 0 612 792 re f 0 g BT /F1 48 Tf 72 600 Td (Page %d) Tj ET" % (r, g, b, i + 1)
    annots = ""
    if i == 0:
        content += " 1 0.5 0 rg 72 650 200 60 re f"
        annots = " /Annots [14 0 R]"
    objects[4 + 2 * i] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
                          " /Contents %d 0 R%s >>" % (5 + 2 * i, annots))
    objects[5 + 2 * i] = "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
small_pdf.write(out, objects)
PY

# shot NAME: a screenshot of the window's middle, where the pages are (the
# menus, the toolbar's icons and the status bar left out), every fourth pixel
# of every fourth row (quicker to look through); its point x, y is at
# wx + 4x, wy + top + 4y on the screen.
shot() {
  import -window "$wid" "$out/window.png"
  convert "$out/window.png" -crop "${ww}x$((wh * 77 / 100))+0+$top" +repage -sample 25% "$out/$1.png"
}
# box SHOT COLOUR: the part of the shot (WxH+X+Y) in that colour (0x0... when none).
box() { convert "$out/$1.png" -fuzz 6% -fill black +opaque "#$2" -format %@ info: 2>/dev/null; }
# rows SHOT: how many rows of the shot show each page, "1:R1 2:R2 ... 5:R5",
# then the page most in view.
rows() {
  convert "$out/$1.png" -depth 8 ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
parts = data.split(maxsplit=4)
w, h, pixels = int(parts[1]), int(parts[2]), parts[4]
colours = [bytes.fromhex(c) for c in sys.argv[1:]]
def has(row, c):
    at = row.find(c)
    while at >= 0 and at % 3:
        at = row.find(c, at + 1)
    return at >= 0
rows = [0] * len(colours)
for y in range(h):
    row = pixels[3 * w * y:3 * w * (y + 1)]
    for i, c in enumerate(colours):
        rows[i] += has(row, c)
best = max(range(len(rows)), key=lambda i: rows[i])
print(" ".join("%d:%d" % (i + 1, r) for i, r in enumerate(rows)), best + 1 if rows[best] else 0)' "${colours[@]}"
}
# tall SHOT PAGE: how many rows of the shot show that page (0 when none).
tall() { local r; r=$(rows "$1"); r=${r#*$2:}; echo "${r%% *}"; }
# most SHOT: the page most in view in the shot.
most() { local r; r=$(rows "$1"); echo "${r##* }"; }
# showing PAGE NAME: the page is the one most in view (within $patience seconds).
showing() { within "$patience" eval "shot $2; [ \"\$(most $2)\" = $1 ]" || fail "$2: page $(most "$2") shown, expected $1"; }
# colour_at PICTURE COLOUR: the picture's pixel near its top left is that colour.
colour_at() {
  local got k
  got=$(convert "$1" -format '%[hex:p{3,3}]' info: 2>/dev/null) || return 1
  for k in 0 2 4; do
    [ $((16#${got:k:2} - 16#${2:k:2})) -le 16 ] && [ $((16#${2:k:2} - 16#${got:k:2})) -le 16 ] || return 1
  done
}
start() {
  QT_SCALE_FACTOR=$scale "$velomira" "$pdf" >>"$out/velomira.log" 2>&1 &
  pid=$!
  wid=$(window 'Velomira - \[pages\.pdf\]')
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT top=$((HEIGHT * 15 / 100))
}
quit() {
  xdotool windowfocus --sync "$wid" || true
  xdotool key --clearmodifiers alt+f
  sleep 0.3
  xdotool key --clearmodifiers x
  within "$patience" eval '! kill -0 "$pid" 2>/dev/null' || fail "the viewer did not quit"
  wait "$pid" || fail "the viewer exited with an error"
  pid=
}
layout() { # layout KEY: View > Page Layout > the item of that key
  xdotool windowfocus --sync "$wid" || true
  xdotool key --clearmodifiers alt+v
  sleep 0.4
  xdotool key --clearmodifiers l
  sleep 0.4
  xdotool key --clearmodifiers "$1"
  sleep 0.5
}
# crop_page_2 NAME: page 2 from the page box at the top of the view, the crop
# tool on, and a rectangle dragged over the page's text.
crop_page_2() {
  xdotool windowfocus --sync "$wid" || true
  xdotool key --clearmodifiers ctrl+l
  xdotool type --delay 50 2
  xdotool key --clearmodifiers Return
  showing 2 "$1-page"
  local b pw ph px py
  b=$(box "$1-page" "${colours[1]}")
  IFS='x+' read -r pw ph px py <<<"$b"
  [ "$ph" -gt $((pw * 45 / 100)) ] || fail "$1: too little of page 2 in view ($b)"
  pw=$((4 * pw)) px=$((4 * px)) py=$((4 * py))
  xdotool key --clearmodifiers ctrl+k
  sleep 0.5
  drag $((wx + px + pw * 5 / 100)) $((wy + top + py + pw * 12 / 100)) \
    $((wx + px + pw * 70 / 100)) $((wy + top + py + pw * 44 / 100))
  sleep 0.5
  shot "$1-area"
}

start
# ---- Continuous: the link, then back ----
showing 1 opened
b=$(box opened ff8000)
[[ $b != 0x0* ]] || fail "page 1's link is not in view"
IFS='x+' read -r lw lh lx ly <<<"$b"
xdotool mousemove $((wx + 4 * lx + 2 * lw)) $((wy + top + 4 * ly + 2 * lh)) click 1
showing 4 link
xdotool windowfocus --sync "$wid" || true
xdotool key --clearmodifiers alt+Left
showing 1 back
echo "ok: a link to page 4, Alt+Left back to page 1"

# ---- Continuous: the wheel from page 1 to page 3 ----
xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2))
meeting=
for ((notch = 1; notch <= 300; notch++)); do
  xdotool click 5
  sleep 0.1
  shot wheel
  read -r r1 r2 r3 r4 r5 shown <<<"$(rows wheel)"
  shown_rows=("${r1#*:}" "${r2#*:}" "${r3#*:}" "${r4#*:}" "${r5#*:}")
  for page in 1 2 3 4; do
    [ "${shown_rows[$((page - 1))]}" -gt 0 ] && [ "${shown_rows[$page]}" -gt 0 ] && [ -z "$meeting" ] &&
      { meeting="$page and $((page + 1))"; cp "$out/wheel.png" "$out/meeting.png"; }
  done
  [ "$shown" = 3 ] && break
done
[ "$(most wheel)" = 3 ] || fail "page 3 not in view after $notch notches"
[ -n "$meeting" ] || fail "the wheel never showed two pages meeting"
echo "ok: the wheel brought page 3 after $notch notches, showing pages $meeting together"

# ---- Two Pages: the first page alone, then 2 and 3 side by side ----
layout t
xdotool key --clearmodifiers Home
showing 1 two-first
[ "$(tall two-first 2)" = 0 ] || fail "page 1 is not alone in Two Pages"
# Page Down steps through page 1 (taller than the window at fit width) to
# the next two.
for ((press = 1; press <= 10; press++)); do
  xdotool key --clearmodifiers Next
  sleep 0.3
  shot two-pair
  [ "$(most two-pair)" = 1 ] || break
done
showing 2 two-pair
IFS='x+' read -r w2 h2 x2 y2 <<<"$(box two-pair "${colours[1]}")"
IFS='x+' read -r w3 h3 x3 y3 <<<"$(box two-pair "${colours[2]}")"
[ "$w3" -gt 0 ] || fail "page 3 is not beside page 2"
[ $((x2 + w2)) -le "$x3" ] && [ "$y2" = "$y3" ] && [ "$h2" = "$h3" ] ||
  fail "pages 2 and 3 are not side by side (${w2}x$h2+$x2+$y2, ${w3}x$h3+$x3+$y3)"
[ "$(tall two-pair 1)" = 0 ] && [ "$(tall two-pair 4)" = 0 ] || fail "another page beside pages 2 and 3"
echo "ok: Two Pages shows page 1 alone, then pages 2 and 3 side by side"

# ---- Continuous again: the crop tool on page 2, copy and Save As ----
layout c
crop_page_2 crop
echo -n empty | xclip -selection clipboard
xdotool key --clearmodifiers ctrl+x
pasted() { xclip -selection clipboard -t image/png -o >"$out/$1" 2>/dev/null && [ "$(head -c 4 "$out/$1" | tail -c 3)" = PNG ]; }
within "$patience" pasted copied.png || fail "no picture on the clipboard"
colour_at "$out/copied.png" "${colours[1]}" || fail "the copy is not of page 2"
xdotool key --clearmodifiers ctrl+s
window 'Save As...' >/dev/null
xdotool type --delay 20 "$out/saved/area.txt"
xdotool key --clearmodifiers Return
within "$patience" gone 'Save As...' || fail "the save dialog did not close"
# Said in the status bar, with no box to click away.
area_saved() { [ -s "$out/saved/area.txt" ]; }
within "$patience" area_saved || fail "Save As wrote nothing"
gone Velomira || fail "Save As put up a box"
grep -q "Page 2" "$out/saved/area.txt" || fail "Save As did not save page 2's text ($(cat "$out/saved/area.txt"))"
echo "ok: the crop area on page 2 copied and saved"
quit

# ---- Quick Save of the crop area on page 2 ----
# Quick Save on (into its own folder, PNG, numbered names), the rest of the
# settings file as the viewer left it.
sed -i -e '/^\(Options\|AutoSaveFolder\|FileType\|NamingConvention\)=/d' \
  -e "/^\[General\]/a Options=11101110000\nAutoSaveFolder=$out/quick\nFileType=3\nNamingConvention=0" "$ini"
start
crop_page_2 quick
xdotool key --clearmodifiers ctrl+s
saved() { [ -s "$out/quick/pages001.png" ]; }
within "$patience" saved || fail "Quick Save wrote nothing"
colour_at "$out/quick/pages001.png" "${colours[1]}" || fail "Quick Save did not save page 2's area"
echo "ok: Quick Save of the crop area on page 2"
quit
echo "layouts end to end passed at scale $scale; screenshots in $out"
