#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The thumbnails panel end to end under a virtual X server: a document of
# three pages, each one colour, opened with the panel shown. Page 2's
# thumbnail is found on the screen by its colour and clicked: the page view
# then shows page 2; Alt+Left returns to page 1.
# Usage: thumbnails_end_to_end.sh SCALE VELOMIRA OUTDIR   (DISPLAY set)
set -euo pipefail
scale=$1
velomira=$2
out=$3
rm -rf "$out"
mkdir -p "$out/xdg/Tesselby"
export XDG_CONFIG_HOME="$out/xdg"
printf '[General]\nThumbnailsShown=true\n' >"$XDG_CONFIG_HOME/Tesselby/Velomira.ini"
here=$(cd "$(dirname "$0")" && pwd)
pdf="$out/colours.pdf"

source "$here/x11_helpers.sh"
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }

PYTHONPATH="$here" python3 - "$pdf" <<'PY'
import sys
import small_pdf
colours = [(1, 0, 0), (0, 0.75, 0), (0, 0, 1)]
objects = {1: "<< /Type /Catalog /Pages 2 0 R >>",
           2: "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"}
for i, (r, g, b) in enumerate(colours):
    content = "%g %g %g rg 0 0 612 792 re f" % (r, g, b)
    objects[3 + 2 * i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>" % (4 + 2 * i)
    objects[4 + 2 * i] = "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
small_pdf.write(sys.argv[1], objects)
PY

# box SHOT COLOUR: the part of the screen (WxH+X+Y) in that colour (0x0... when none).
box() { convert "$out/$1.png" -fuzz 6% -fill black +opaque "#$2" -format %@ info: 2>/dev/null; }
width() { local b; b=$(box "$1" "$2"); echo "${b%%x*}"; }

QT_SCALE_FACTOR=$scale "$velomira" "$pdf" >"$out/velomira.log" 2>&1 &
pid=$!
wid=$(window 'Velomira - \[colours\.pdf\]')
# The thumbnails are drawn: page 2's (green) is on the screen, narrower than
# page 1 in the page view (red).
within 15 eval 'grab opened; [ "$(width opened 00bf00)" -gt 0 ]' || fail "no thumbnail of page 2 on the screen"
thumb=$(box opened 00bf00)
[ "$(width opened 00bf00)" -lt "$(width opened ff0000)" ] || fail "page 2's thumbnail ($thumb) is not smaller than the page"
IFS='x+' read -r tw th tx ty <<<"$thumb"
xdotool mousemove $((tx + tw / 2)) $((ty + th / 2)) click 1
# Page 2 in the page view: green far wider than its thumbnail.
within 15 eval 'grab clicked; [ "$(width clicked 00bf00)" -gt $((2 * tw)) ]' || fail "the click did not show page 2"
xdotool windowfocus --sync "$wid" || true
xdotool key --clearmodifiers alt+Left
within 15 eval 'grab back; [ "$(width back ff0000)" -gt $((2 * tw)) ]' || fail "Alt+Left did not return to page 1"
kill -0 "$pid" 2>/dev/null || fail "the viewer ended"
kill "$pid"
wait "$pid" || true
