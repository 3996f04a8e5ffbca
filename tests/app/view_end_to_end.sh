#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The page view end to end under a virtual X server on a scaled screen
# (QT_SCALE_FACTOR), worked from the keyboard and the wheel alone:
# - the whole page copied with Ctrl+X is as wide as the page on the screen in
#   screen pixels, shows what the screen shows, and agrees with the engine's
#   own rendering at that size;
# - Page Down / Page Up, Home / End, Ctrl+Home / Ctrl+End, the arrows, the
#   wheel, Ctrl+wheel, Ctrl+plus / Ctrl+minus / Ctrl+0 and the page number box
#   show the page they should, read back by the text Ctrl+C copies.
# Usage: view_end_to_end.sh SCALE VELOMIRA KESTREL PAGE_AGREEMENT OUTDIR   (DISPLAY set)
set -euo pipefail
scale=$1
velomira=$2
kestrel=$3
agreement=$4
out=$5
rm -rf "$out"
mkdir -p "$out/xdg"
export XDG_CONFIG_HOME="$out/xdg"
# These steps page through the one-page view.
mkdir -p "$out/xdg/Tesselby"
printf '[General]\nPageLayout=0\n' > "$out/xdg/Tesselby/Velomira.ini"
pdf="$out/pages.pdf"

source "$(dirname "$0")/x11_helpers.sh"
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }

# Three letter pages, each with its number in large type and a rule at the top.
python3 - "$pdf" <<'PY'
import sys
objects = ["<< /Type /Catalog /Pages 2 0 R >>",
           "<< /Type /Pages /Kids [%s] /Count 3 >>" % " ".join("%d 0 R" % (4 + 2 * i) for i in range(3)),
           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
for i in range(3):
    content = "BT /F1 48 Tf 72 600 Td (Page %d) Tj ET 0 0 1 rg 72 700 %d 8 re f" % (i + 1, 100 * (i + 1))
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i))
    objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
data = b"%PDF-1.4\n"
offsets = []
for n, body in enumerate(objects, 1):
    offsets.append(len(data))
    data += b"%d 0 obj\n%s\nendobj\n" % (n, body.encode())
xref = len(data)
data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
data += b"".join(b"%010d 00000 n \n" % o for o in offsets)
data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(data)
PY

QT_SCALE_FACTOR=$scale "$velomira" "$pdf" >"$out/velomira.log" 2>&1 &
pid=$!
wid=$(window 'Velomira - \[pages\.pdf\]')
eval "$(xdotool getwindowgeometry --shell "$wid")"
wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT

# shown: the page number, read from the text that Ctrl+C copies with the
# crop tool off (asked again until it arrives).
shown() {
  echo before | xclip -selection clipboard
  local got deadline=$((SECONDS + 15))
  while :; do
    xdotool key --clearmodifiers ctrl+c
    sleep 0.2
    got=$(xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null || true)
    [ "$got" != before ] && [ -n "$got" ] && break
    [ "$SECONDS" -lt "$deadline" ] || { echo none; return; }
  done
  sed -n 's/.*Page \([0-9]\).*/\1/p' <<<"$got" | head -n 1
}
# advance PAGE MAX WHAT ACTION...: repeats the action until PAGE is shown,
# which must take more than one go and at most MAX.
advance() {
  local target=$1 max=$2 what=$3 i page=
  shift 3
  for ((i = 1; i <= max; i++)); do
    "$@"
    page=$(shown)
    if [ "$page" = "$target" ]; then
      [ "$i" -gt 1 ] || fail "$what: the page turned at once instead of scrolling"
      echo "ok: $what (page $target after $i)"
      return
    fi
    [ "$page" = 1 ] || [ "$page" = "$target" ] || fail "$what: page $page shown"
  done
  fail "$what: still page ${page:-?} after $max"
}
expect() { # expect PAGE WHAT
  local page
  page=$(shown)
  [ "$page" = "$1" ] || fail "$2: page ${page:-?} shown, expected $1"
  echo "ok: $2 (page $1)"
}
pasted() {
  xclip -selection clipboard -t image/png -o >"$out/$1" 2>/dev/null && [ "$(head -c 4 "$out/$1" | tail -c 3)" = PNG ]
}
copy_page() { # copy_page NAME: Ctrl+X with the tool off, the picture into NAME
  kill -0 "$pid" 2>/dev/null || fail "the viewer ended"
  echo -n empty | xclip -selection clipboard
  xdotool key --clearmodifiers ctrl+x
  within 15 pasted "$1" || fail "no picture on the clipboard"
}

# ---- Sharp on the scaled screen ----
sleep 1
copy_page page.png
grab screen
width=$(identify -format '%w' "$out/page.png")
height=$(identify -format '%h' "$out/page.png")
# The page on the screen: the widest run of white in the window's rows.
convert "$out/screen.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage -depth 8 "$out/window.ppm"
read -r onscreen x0 y0 visible <<<"$(python3 - "$out/window.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
pixels = parts[4]
best = (0, 0, 0)
for y in range(h):
    row = pixels[y * w * 3:(y + 1) * w * 3]
    run = 0
    for x in range(w):
        if row[3 * x:3 * x + 3] == b"\xff\xff\xff":
            run += 1
            if run > best[0]:
                best = (run, x - run + 1, y)
        else:
            run = 0
# The page's top: the first row with that run; its visible height: the rows
# from there on whose first page pixel is still white (the page's margin).
run, x0, _ = best
top = next(y for y in range(h) if pixels[(y * w + x0) * 3:(y * w + x0 + run) * 3] == b"\xff" * (3 * run))
bottom = top
while bottom < h and pixels[(bottom * w + x0) * 3:(bottom * w + x0) * 3 + 3] == b"\xff\xff\xff":
    bottom += 1
print(run, x0, top, bottom - top)
PY
)"
echo "scale $scale: copied ${width}x${height}, page on the screen $onscreen wide at $x0,$y0 of a ${ww}x${wh} window"
[ "$width" -eq "$onscreen" ] || fail "the copied page is $width pixels wide, the page on the screen $onscreen"
[ "$width" -gt $((ww * 8 / 10)) ] || fail "the page covers only $width of the window's $ww pixels at fit width"
# What the screen shows of the page is the copy, pixel for pixel.
[ "$visible" -gt 100 ] || fail "too little of the page is seen ($visible rows)"
convert "$out/window.ppm" -crop "${width}x${visible}+${x0}+${y0}" +repage -depth 8 "$out/screen-page.ppm"
convert "$out/page.png" -crop "${width}x${visible}+0+0" +repage -depth 8 "$out/copy-top.ppm"
share=$("$agreement" "$out/copy-top.ppm" "$out/screen-page.ppm")
echo "screen against copy: $share"
python3 -c "import sys; sys.exit(0 if float('$share') >= 0.999 else 1)" || fail "the screen shows the page blurred or shifted ($share)"
# The engine's own rendering at the resolution that gives this width.
matched=
for dpi in $((width * 72 / 612 - 1)) $((width * 72 / 612)) $((width * 72 / 612 + 1)); do
  "$kestrel" render "$pdf" --page 1 --dpi "$dpi" --out "$out/kestrel.bmp" --format bmp >/dev/null 2>&1 || continue
  [ "$(identify -format '%w' "$out/kestrel.bmp")" -eq "$width" ] && { matched=$dpi; break; }
done
[ -n "$matched" ] || fail "no resolution renders the page $width pixels wide"
convert "$out/page.png" -depth 8 "$out/page.ppm"
share=$("$agreement" "$out/page.ppm" "$out/kestrel.bmp")
echo "copy against kestrel render at $matched dpi: $share"
python3 -c "import sys; sys.exit(0 if float('$share') >= 0.98 else 1)" || fail "the copy disagrees with kestrel render ($share)"

# ---- Keys and wheel (fit width: the page is taller than the window) ----
expect 1 "start"
advance 2 10 "Page Down scrolls, then turns at the page's end" xdotool key --clearmodifiers Next
xdotool key --clearmodifiers Prior
expect 1 "Page Up at the page's top"
xdotool key --clearmodifiers End
expect 3 "End"
xdotool key --clearmodifiers Home
expect 1 "Home"
xdotool key --clearmodifiers ctrl+End
expect 3 "Ctrl+End"
xdotool key --clearmodifiers ctrl+Home
expect 1 "Ctrl+Home"
advance 2 80 "Down scrolls, then turns at the page's end" xdotool key --clearmodifiers Down
xdotool key --clearmodifiers Up
expect 1 "Up at the page's top"
# The wheel over the page: a notch scrolls, enough of them bring the next page.
xdotool mousemove "$((wx + ww / 2))" "$((wy + wh / 2))"
xdotool key --clearmodifiers Home
advance 2 40 "the wheel scrolls, then turns at the page's end" xdotool click 5
xdotool click 4
expect 1 "the wheel back at the page's top"
# Zoom: Ctrl+wheel, Ctrl+plus and Ctrl+minus a step; Ctrl+0 back to the fit.
zoomed() { copy_page "$1" && identify -format '%w' "$out/$1"; }
xdotool keydown ctrl click 4 keyup ctrl
w1=$(zoomed zoom-wheel.png)
[ "$w1" -gt "$width" ] || fail "Ctrl+wheel did not zoom in ($w1 against $width)"
xdotool key --clearmodifiers ctrl+minus
w2=$(zoomed zoom-minus.png)
[ "$w2" -lt "$w1" ] || fail "Ctrl+minus did not zoom out ($w2 against $w1)"
xdotool key --clearmodifiers ctrl+plus
w3=$(zoomed zoom-plus.png)
[ "$w3" -gt "$w2" ] || fail "Ctrl+plus did not zoom in ($w3 against $w2)"
xdotool key --clearmodifiers ctrl+0
w4=$(zoomed zoom-fit.png)
[ "$w4" -eq "$width" ] || fail "Ctrl+0 did not fit the page again ($w4 against $width)"
# Fit Page from the View menu: every notch and every Page Down turns a page.
xdotool key --clearmodifiers alt+v
sleep 0.5
xdotool key --clearmodifiers p
sleep 0.5
xdotool click 5
expect 2 "the wheel in Fit Page"
xdotool click 4
expect 1 "the wheel back in Fit Page"
xdotool key --clearmodifiers Next
expect 2 "Page Down in Fit Page"
# The page number box: Ctrl+L, a number, Enter; a number out of range is refused.
xdotool key --clearmodifiers ctrl+l
xdotool type --delay 50 3
xdotool key --clearmodifiers Return
expect 3 "the page number box"
xdotool key --clearmodifiers ctrl+l
xdotool type --delay 50 9
xdotool key --clearmodifiers Return
sleep 0.5
grab refused
xdotool key --clearmodifiers Escape
expect 3 "a page number out of range, then Esc"

kill -0 "$pid" 2>/dev/null || fail "the viewer ended"
kill -TERM "$pid"
wait "$pid" || true
echo "view end to end passed at scale $scale; screenshots in $out"
