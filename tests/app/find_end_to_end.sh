#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Finding and following end to end under a virtual X server: Ctrl+F, a word
# that stands on one page only, Enter and Esc show that page; a click on an
# internal link shows its target page; a click on an outline item likewise.
# Which page is shown is read back as the text Ctrl+C copies with the crop
# tool off.
# Usage: find_end_to_end.sh VELOMIRA KESTREL OUTDIR   (DISPLAY set, e.g. by xvfb-run)
set -euo pipefail
velomira=$1
kestrel=$2
out=$3
rm -rf "$out"
mkdir -p "$out/xdg"
export XDG_CONFIG_HOME="$out/xdg"
here=$(cd "$(dirname "$0")" && pwd)
pdf="$out/navigation.pdf"
# Eight pages; "quetzal" on page 7 only; page 1 links to page 3.
python3 "$here/navigation_pdf.py" "$pdf" 8 quetzal 7 3

source "$here/x11_helpers.sh"
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }

# shown PAGE: Ctrl+C (crop tool off) copies that page's text; asked again
# until it does, as a busy machine repaints and copies late.
shown() {
  echo before | xclip -selection clipboard
  xdotool key --clearmodifiers ctrl+c
  sleep 0.3
  got=$(xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null) && [[ "$got" == *"Page $1"* ]]
}

"$velomira" "$pdf" >"$out/velomira.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Velomira - \[navigation\.pdf\]' | head -n 1) ||
  fail "no window with the document's caption"
xdotool windowfocus --sync "$wid" || true
eval "$(xdotool getwindowgeometry --shell "$wid")"
wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
sleep 0.5
within 15 shown 1 || fail "page 1 is not shown at start (copied: ${got:-nothing})"

# ---- Find ----
xdotool key --clearmodifiers ctrl+f
sleep 0.5
xdotool type --delay 40 quetzal
xdotool key --clearmodifiers Return
sleep 1
grab found
xdotool key --clearmodifiers Escape
within 20 shown 7 || fail "the page of the match is not shown after Enter and Esc (copied: ${got:-nothing})"

# ---- The outline panel ----
# The rows of text in the panel's strip, top to bottom: "Chapter A",
# "Chapter B", "Section B.1". Each row's middle, in screen coordinates.
grab outline
convert "$out/outline.png" -crop "150x200+$((wx + 20))+$((wy + 75))" +repage -colorspace Gray -threshold 50% \
  -negate -scale '1x200!' -threshold 1% txt:- |
  awk -F'[,:]' '/^[0-9]/ { y = $2; dark = ($0 ~ /gray\(255\)|#FFFFFF|white/) }
                dark && !inrow { start = y; inrow = 1 }
                !dark && inrow { print int((start + y - 1) / 2); inrow = 0 }' >"$out/outline-rows.txt"
[ "$(wc -l <"$out/outline-rows.txt")" -ge 3 ] || fail "no three outline rows found ($(tr '\n' ' ' <"$out/outline-rows.txt"))"
row_b=$(sed -n 2p "$out/outline-rows.txt")
row_b1=$(sed -n 3p "$out/outline-rows.txt")
xdotool mousemove $((wx + 60)) $((wy + 75 + row_b1)) click 1
within 20 shown 5 || fail "a click on \"Section B.1\" does not show page 5 (copied: ${got:-nothing})"
xdotool mousemove $((wx + 50)) $((wy + 75 + row_b)) click 1
within 20 shown 4 || fail "a click on \"Chapter B\" does not show page 4 (copied: ${got:-nothing})"

# ---- An internal link ----
# The outline off (View > Outline), page 1, fitted to the width: the page is
# the white box below the toolbar.
xdotool key --clearmodifiers alt+v n
xdotool key --clearmodifiers Home
within 20 shown 1 || fail "Home does not show page 1"
sleep 1
grab page-1
box=$(convert "$out/page-1.png" -crop "${ww}x$((wh - 130))+${wx}+$((wy + 75))" +repage -fill black +opaque white \
  -format '%@' info:)
IFS='x+' read -r pw ph px py <<<"$box"
[ "$pw" -gt 300 ] || fail "no page found on the screen ($box)"
# The link's box in points from the page's top left (x, y, width, height).
read -r lx ly lw lh _ < <("$kestrel" links "$pdf" --page 1 | grep -v uri | head -n 1)
cx=$(awk -v l="$lx" -v w="$lw" -v s="$pw" 'BEGIN { print int((l + w / 2) * s / 612) }')
cy=$(awk -v t="$ly" -v h="$lh" -v s="$pw" 'BEGIN { print int((t + h / 2) * s / 612) }')
xdotool mousemove $((wx + px + cx)) $((wy + 75 + py + cy))
sleep 0.5
xdotool click 1
within 20 shown 3 || fail "a click on the link does not show page 3 (copied: ${got:-nothing})"

kill -0 "$pid" 2>/dev/null || fail "the viewer ended while finding and following"
kill -TERM "$pid"
wait "$pid" || true
echo "find end to end passed; screenshots in $out"
