#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Reloading end to end under a virtual X server: the viewer shows page 2 of a
# three-page document zoomed in and scrolled down; the file is then rewritten
# in place, renamed over, written in two halves with a pause between them,
# and F5 is pressed. Each page is one colour, so that a screenshot tells which
# version of which page is shown and where: after each new version the page
# must be shown in its new colour over exactly the same part of the screen
# (the same page, zoom and place), and while the file is half written the old
# page stays. How long each new version took to appear is written to the log.
# Usage: reload_end_to_end.sh SCALE VELOMIRA OUTDIR   (DISPLAY set)
set -euo pipefail
scale=$1
velomira=$2
out=$3
rm -rf "$out"
mkdir -p "$out/xdg"
export XDG_CONFIG_HOME="$out/xdg"
here=$(cd "$(dirname "$0")" && pwd)
pdf="$out/colours.pdf"

source "$here/x11_helpers.sh"
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }

# write_pdf OUT COLOUR1 COLOUR2 COLOUR3: three letter pages, each filled with
# one colour (RRGGBB), with an orange mark near the top whose place on the
# screen tells the zoom and where the page stands.
write_pdf() {
  PYTHONPATH="$here" python3 - "$@" <<'PY'
import sys
import small_pdf
out, colours = sys.argv[1], sys.argv[2:]
objects = {1: "<< /Type /Catalog /Pages 2 0 R >>",
           2: "<< /Type /Pages /Kids [%s] /Count 3 >>" % " ".join("%d 0 R" % (3 + 2 * i) for i in range(3))}
for i, colour in enumerate(colours):
    r, g, b = (int(colour[k:k + 2], 16) / 255 for k in (0, 2, 4))
    content = "%.3f %.3f %.3f rg 0 0 612 792 re f 1 0.5 0 rg 150 650 100 50 re f" % (r, g, b)
    objects[3 + 2 * i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>" % (4 + 2 * i)
    objects[4 + 2 * i] = "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
small_pdf.write(out, objects)
PY
}

# box SHOT COLOUR: the part of the screen (WxH+X+Y) in that colour; none
# when it starts with 0x0.
box() { convert "$out/$1.png" -fuzz 6% -fill black +opaque "#$2" -format %@ info: 2>/dev/null; }
none() { [[ $(box "$1" "$2") == 0x0* ]]; }
# wait_for COLOUR NAME: takes screenshots until one shows the colour (up to
# fifteen seconds on a busy machine); notes how long it took, up to the end
# of the first screenshot (of the window alone, the quicker) that showed it.
wait_for() {
  local start=$(date +%s.%N) deadline=$((SECONDS + 15)) taken
  while :; do
    import -window "$wid" "$out/$2.png"
    taken=$(date +%s.%N)
    none "$2" "$1" || break
    [ "$SECONDS" -lt "$deadline" ] || fail "$2: the new version (#$1) was not shown"
  done
  echo "$2: shown within $(echo "$taken - $start" | bc) s" >>"$out/timings.txt"
}

write_pdf "$pdf" ff0000 00c000 0000ff
QT_SCALE_FACTOR=$scale "$velomira" "$pdf" >"$out/velomira.log" 2>&1 &
pid=$!
wid=$(window 'Velomira - \[colours\.pdf\]')
# Page 2, zoomed in twice, a few lines down.
xdotool key --clearmodifiers space
sleep 0.5
xdotool key --clearmodifiers ctrl+plus
sleep 0.5
xdotool key --clearmodifiers ctrl+plus
sleep 0.5
for _ in 1 2 3; do xdotool key --clearmodifiers Down; done
within 15 eval 'sleep 0.3; grab before; ! none before 00c000' || fail "page 2 is not shown"
sleep 1
grab before
place=$(box before 00c000)
mark=$(box before ff8000)
none before ff8000 && fail "the page's mark is not in view"
echo "page 2 at $place, its mark at $mark" >>"$out/timings.txt"

# Rewritten in place.
write_pdf "$out/v2.pdf" ff0000 c000c0 0000ff
cat "$out/v2.pdf" >"$pdf"
wait_for c000c0 rewritten
sleep 0.5
grab rewritten
[ "$(box rewritten c000c0)" = "$place" ] || fail "rewritten: page 2 at $(box rewritten c000c0), was at $place"
[ "$(box rewritten ff8000)" = "$mark" ] || fail "rewritten: the mark at $(box rewritten ff8000), was at $mark"

# A new file renamed over it.
write_pdf "$out/v3.pdf" ff0000 00c0c0 0000ff
mv "$out/v3.pdf" "$pdf"
wait_for 00c0c0 renamed
sleep 0.5
grab renamed
[ "$(box renamed 00c0c0)" = "$place" ] || fail "renamed over: page 2 at $(box renamed 00c0c0), was at $place"
[ "$(box renamed ff8000)" = "$mark" ] || fail "renamed over: the mark at $(box renamed ff8000), was at $mark"

# Half written, a pause of three seconds, then the rest.
write_pdf "$out/v4.pdf" ff0000 8000ff 0000ff
size=$(stat -c %s "$out/v4.pdf")
head -c $((size / 2)) "$out/v4.pdf" >"$pdf"
sleep 2
grab half
[ "$(box half 00c0c0)" = "$place" ] || fail "half written: the last good page is not shown as it was"
none half 8000ff || fail "half written: a part of the new version is shown"
tail -c +$((size / 2 + 1)) "$out/v4.pdf" >>"$pdf"
wait_for 8000ff completed
sleep 0.5
grab completed
[ "$(box completed 8000ff)" = "$place" ] || fail "completed: page 2 at $(box completed 8000ff), was at $place"
[ "$(box completed ff8000)" = "$mark" ] || fail "completed: the mark at $(box completed ff8000), was at $mark"

# F5 reads the file again by hand: the same page, nothing moved.
xdotool key --clearmodifiers F5
sleep 1
grab f5
[ "$(box f5 8000ff)" = "$place" ] || fail "F5: page 2 at $(box f5 8000ff), was at $place"
[ "$(box f5 ff8000)" = "$mark" ] || fail "F5: the mark at $(box f5 ff8000), was at $mark"
kill -0 "$pid" 2>/dev/null || fail "the viewer ended"
kill "$pid"
wait "$pid" || true
cat "$out/timings.txt"
