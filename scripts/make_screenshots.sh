#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the pictures of the store page (packaging/screenshots/*.png, named in
# the AppStream metadata) from the real viewer under a virtual X server, on a
# report of four pages written here:
#   crop-area.png  a page with a crop area over its chart, the thumbnails beside it
#   crop-menu.png  the crop area's context menu
#   find.png       a word found in the document, every match on the page marked
#   two-pages.png  Two Pages with the document's outline
# The pictures are cut down to 256 colours and compressed (pngquant, optipng).
#
# make_screenshots.sh [BUILD-FOLDER]   (default build/; the viewer is BUILD/bin/velomira)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
velomira="$build/bin/velomira"
shots="$root/packaging/screenshots"
width=1200 height=800
fail() {
  echo "make_screenshots: $*" >&2
  exit 1
}
[ -x "$velomira" ] || fail "no viewer at $velomira: build it first (scripts/build.sh)"
for tool in xvfb-run xdotool import convert pngquant optipng python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

if [ -z "${MAKE_SCREENSHOTS_DISPLAY:-}" ]; then
  # Again, inside a virtual screen of the pictures' size.
  MAKE_SCREENSHOTS_DISPLAY=1 exec xvfb-run -a -s "-screen 0 ${width}x${height}x24 -dpi 96" "$0" "$build"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/xdg/Tesselby" "$shots"
export XDG_CONFIG_HOME="$out/xdg" LC_ALL=C.UTF-8 LANG=C.UTF-8
ini="$XDG_CONFIG_HOME/Tesselby/Velomira.ini"
pdf="$out/Harbour survey 2026.pdf"
source "$root/tests/app/x11_helpers.sh"

# The report: a title page with a chart, a table, a page of trends and one of
# methods, in the standard fonts, with an outline of its four sections.
PYTHONPATH="$root/tests/app" python3 - "$pdf" <<'PY'
import sys
import textwrap
import small_pdf

def text(x, y, font, size, line):
    line = line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    return "BT /%s %g Tf %g %g Td (%s) Tj ET" % (font, size, x, y, line)

def paragraph(x, y, words, width=92, size=11, leading=15):
    ops = []
    for line in textwrap.wrap(words, width):
        ops.append(text(x, y, "F3", size, line))
        y -= leading
    return ops, y - 8

def heading(y, words):
    return [text(72, y, "F2", 16, words)], y - 26

intro = ("The survey read the water level at the four gauges of the harbour every ten minutes from "
         "January to December. This report gives the monthly means, the highest and lowest readings "
         "and the trends they show, and how the gauges were kept and checked. All levels are in "
         "centimetres above chart datum.")
pages = []

# Page 1: title, summary and a bar chart of the monthly means.
ops = ["0.16 0.29 0.48 rg 0 712 612 80 re f",
       "1 g", text(72, 748, "F2", 28, "Harbour Survey 2026"), text(72, 726, "F1", 13, "Tide gauges of the inner and outer harbour"),
       "0 g"]
more, y = heading(680, "Summary")
ops += more
more, y = paragraph(72, y, intro)
ops += more
means = [212, 218, 225, 231, 236, 240, 243, 241, 235, 228, 220, 214]
months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
base, left, top = y - 230, 100, y - 20
ops.append("0.4 G 0.8 w %g %g m %g %g l %g %g l S" % (left, top, left, base, left + 440, base))
for level in (200, 220, 240):
    yy = base + (level - 190) * 3.6
    ops.append("0.85 G 0.5 w %g %g m %g %g l S" % (left, yy, left + 440, yy))
    ops.append("0.3 g " + text(left - 26, yy - 3, "F1", 8, str(level)))
for i, (mean, month) in enumerate(zip(means, months)):
    x = left + 10 + i * 36
    h = (mean - 190) * 3.6
    shade = 0.35 + 0.4 * (mean - 210) / 35
    ops.append("%.3f %.3f %.3f rg %g %g 24 %g re f" % (0.12, shade, 0.62, x, base, h))
    ops.append("0 g " + text(x + 2, base - 13, "F1", 8, month))
ops.append("0 g " + text(left, base - 34, "F4", 10, "Figure 1. Monthly mean water level at the outer gauge (cm above chart datum)"))
more, y = paragraph(72, base - 62, "The mean level rose by some 31 cm from January to July and fell again "
                    "through the autumn, as in every year of the record. The outer gauge read on average "
                    "4 cm above the inner one, which the narrow entrance of the inner harbour explains.")
ops += more
pages.append(ops)

# Page 2: the monthly readings as a ruled table.
ops, y = heading(720, "Monthly readings")
more, y = paragraph(72, y, "The table gives for each month the mean of all readings and the highest and "
                    "lowest single reading at the outer gauge, and the mean at the inner gauge.")
ops += more
columns = [72, 150, 260, 370, 470, 540]
titles = ["Month", "Mean outer", "Highest", "Lowest", "Mean inner"]
rows = []
for i, month in enumerate(months):
    rows.append([month, str(means[i]), str(means[i] + 118 + i % 3 * 7), str(means[i] - 121 + i % 4 * 5), str(means[i] - 4)])
y -= 6
ops.append("0.93 0.95 0.98 rg %g %g %g 20 re f" % (72, y - 6, 468))
ops.append("0 g " + " ".join(text(columns[c] + 6, y, "F2", 10, t) for c, t in enumerate(titles)))
ops.append("0 G 0.8 w 72 %g m 540 %g l S" % (y - 6, y - 6))
for row in rows:
    y -= 20
    ops.append(" ".join(text(columns[c] + 6, y, "F3", 10, t) for c, t in enumerate(row)))
    ops.append("0.75 G 0.4 w 72 %g m 540 %g l S" % (y - 6, y - 6))
ops.append("0.4 G 0.6 w " + " ".join("%g %g m %g %g l" % (x, y - 6, x, y + 14 + 20 * len(rows)) for x in columns) + " S")
more, y = paragraph(72, y - 40, "The highest reading of the year, 361 cm in July, came with a spring tide "
                    "and a westerly gale; the lowest, 91 cm in January, with an easterly wind at low water.")
ops += more
pages.append(ops)

# Page 3: trends, with a line chart of the highest readings.
ops, y = heading(720, "Trends")
more, y = paragraph(72, y, "Over the twelve years of the record the yearly mean has risen by 2.9 mm a year, "
                    "close to what the regional gauges show. The highest readings rise faster than the "
                    "mean, which the deeper dredging of the entrance in 2019 may explain.")
ops += more
base = y - 200
ops.append("0.4 G 0.8 w 100 %g m 100 %g l 540 %g l S" % (base + 180, base, base))
points = [(100 + i * 40, base + 20 + 130 * ((i * 7) % 11 + i * 2) / 32) for i in range(12)]
ops.append("0.78 0.2 0.16 RG 2 w %g %g m " % points[0] + " ".join("%g %g l" % p for p in points[1:]) + " S")
ops.append("0.16 0.29 0.48 RG 2 w 100 %g m 540 %g l S" % (base + 30, base + 110))
ops.append("0 g " + text(100, base - 24, "F4", 10, "Figure 2. Highest reading of each year (red) and the trend of the yearly mean (blue)"))
more, y = paragraph(72, base - 56, "Readings were checked against a tide pole each week and against the "
                    "benchmark on the harbour wall each month; no gauge drifted by more than 6 mm between checks.")
ops += more
pages.append(ops)

# Page 4: methods.
ops, y = heading(720, "Methods")
for words in ("Each gauge is a radar sensor above a stilling well, read every ten minutes and sent to "
              "the harbour office over the port's radio network.",
              "Readings that differ from both of their neighbours by more than 30 cm were checked by "
              "hand; 112 of the year's 210,240 readings were dropped as spray or birds on the sensor.",
              "Chart datum at the harbour is 2.71 m below the national levelling datum."):
    more, y = paragraph(72, y, words)
    ops += more
pages.append(ops)

fonts = "<< /F1 3 0 R /F2 4 0 R /F3 5 0 R /F4 6 0 R >>"
outline = 7 + 2 * len(pages)
objects = {1: "<< /Type /Catalog /Pages 2 0 R /Outlines %d 0 R /PageMode /UseOutlines >>" % outline,
           3: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
           4: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
           5: "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
           6: "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic >>"}
kids = []
for i, ops in enumerate(pages):
    page, content = 7 + 2 * i, 8 + 2 * i
    kids.append("%d 0 R" % page)
    stream = "\n".join(ops)
    objects[page] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font %s >> "
                     "/Contents %d 0 R >>" % (fonts, content))
    objects[content] = "<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream)
objects[2] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(kids))
sections = ["Summary", "Monthly readings", "Trends", "Methods"]
objects[outline] = "<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>" % (outline + 1, outline + len(sections), len(sections))
for i, title in enumerate(sections):
    item = outline + 1 + i
    links = "/Prev %d 0 R " % (item - 1) if i else ""
    links += "/Next %d 0 R " % (item + 1) if i + 1 < len(sections) else ""
    objects[item] = "<< /Title (%s) /Parent %d 0 R %s/Dest [%d 0 R /XYZ 0 792 null] >>" % (title, outline, links, 7 + 2 * i)
small_pdf.write(sys.argv[1], objects)
PY

pid=
fail() {
  echo "make_screenshots: $*" >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  exit 1
}
# start SETTINGS: the viewer on the report with these settings, its window
# filling the screen.
start() {
  printf '[General]\n%s\n' "$1" >"$ini"
  "$velomira" "$pdf" >>"$out/velomira.log" 2>&1 &
  pid=$!
  wid=$(window 'Velomira - \[Harbour survey 2026\.pdf\]')
  xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" "$width" "$height"
  sleep 2
}
quit() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}
# shot NAME: the screen as it is now, small.
shot() {
  import -window root -define png:exclude-chunks=date,time "$out/$1.png"
  pngquant --force --speed 1 --quality 70-95 --output "$shots/$1.png" -- "$out/$1.png"
  optipng -quiet -o5 -strip all "$shots/$1.png"
  echo "$shots/$1.png: $(stat -c %s "$shots/$1.png") bytes"
}
# page_place: where page 1 stands on the screen, "X Y W H" (its height from
# its width): the widest run of white across a row of the screen, and the
# first white pixel down the column just inside its left edge, below the
# page's coloured title band (80 of its 792 points).
page_place() {
  import -window root -depth 8 ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
parts = data.split(maxsplit=4)
w, h, pixels = int(parts[1]), int(parts[2]), parts[4]
white = lambda x, y: pixels[3 * (w * y + x):3 * (w * y + x) + 3] == b"\xff\xff\xff"
best = (0, 0)
for y in range(80, h - 40, 10):
    start = None
    for x in range(w + 1):
        if x < w and white(x, y):
            start = x if start is None else start
        elif start is not None:
            best, start = max(best, (x - start, start)), None
width, left = best
top = next(y for y in range(60, h) if white(left + 3, y))
height = width * 792 // 612
print(left, top - height * 80 // 792, width, height)'
}

# ---- A page with a crop area over its chart, the thumbnails beside it ----
start 'ThumbnailsShown=true
PageLayout=1
OutlinePanelShown=false'
xdotool windowfocus --sync "$wid" || true
xdotool key --clearmodifiers ctrl+minus
sleep 1.5
read -r px py pw ph <<<"$(page_place)"
[ "$pw" -gt 400 ] || fail "no page in view (${pw}x$ph+$px+$py)"
xdotool key --clearmodifiers ctrl+k
sleep 0.5
# The chart of page 1, its labels with it.
drag $((px + pw * 10 / 100)) $((py + ph * 27 / 100)) $((px + pw * 90 / 100)) $((py + ph * 61 / 100))
sleep 1
shot crop-area

# ---- Its context menu ----
xdotool mousemove $((px + pw * 55 / 100)) $((py + ph * 50 / 100)) click 3
sleep 1
shot crop-menu
xdotool key Escape
quit

# ---- A word found ----
start 'ThumbnailsShown=false
PageLayout=1
OutlinePanelShown=false'
xdotool windowfocus --sync "$wid" || true
xdotool key --clearmodifiers ctrl+f
sleep 0.5
xdotool type --delay 40 'gauge'
xdotool key Return
sleep 2
shot find
quit

# ---- Two Pages with the outline ----
start 'ThumbnailsShown=false
PageLayout=2
FirstPageAlone=false
OutlinePanelShown=true'
sleep 1
shot two-pages
quit
