#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Saving end to end under a virtual X server: Save As through the real save
# dialog (the page's text), Save Document As of twelve pages as PNG through the
# same dialog with its file type changed, and Quick Save on: Ctrl+S three times
# gives report001.png to report003.png. Screenshots of each step in the output
# folder.
# Usage: save_end_to_end.sh VELOMIRA KESTREL OUTDIR   (DISPLAY set, e.g. by xvfb-run)
set -euo pipefail
velomira=$1
kestrel=$2
out=$3
rm -rf "$out"
mkdir -p "$out/xdg/Tesselby" "$out/saved"
export XDG_CONFIG_HOME="$out/xdg"
ini="$XDG_CONFIG_HOME/Tesselby/Velomira.ini"
root=$(cd "$(dirname "$0")/../.." && pwd)
pdf="$out/report.pdf"
sample="$root/resources/sample.pdf"
qpdf --empty --pages "$sample" "$sample" "$sample" "$sample" "$sample" "$sample" "$sample" "$sample" "$sample" \
  "$sample" "$sample" "$sample" -- "$pdf"

source "$(dirname "$0")/x11_helpers.sh"
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
start() {
  "$velomira" "$pdf" >>"$out/velomira.log" 2>&1 &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Velomira - \[report\.pdf\]' | head -n 1) ||
    fail "no window with the document's caption"
  xdotool windowfocus --sync "$wid" || true
  sleep 0.5
}
quit() {
  xdotool windowfocus --sync "$wid" || true
  xdotool key --clearmodifiers alt+f
  sleep 0.3
  xdotool key --clearmodifiers x
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  within 15 ended || fail "the viewer did not quit"
  wait "$pid" || fail "the viewer exited with an error"
  pid=
}
# report: the message box, photographed and closed with Enter.
report() {
  window Velomira >/dev/null
  grab "$1"
  xdotool key --clearmodifiers Return
  within 15 gone Velomira || fail "the message box did not close"
}

# Quick Save off, no tips.
printf '[General]\nOptions=11101010000\n' >"$ini"
start

# Save As: the dialog's first file type is text; the page's text is written.
xdotool key --clearmodifiers ctrl+s
window 'Save As...' >/dev/null
grab save-as-dialog
xdotool type --delay 20 "$out/saved/page1.txt"
xdotool key --clearmodifiers Return
within 15 gone 'Save As...' || fail "the save dialog did not close"
# Said in the status bar: no box to click away.
saved() { [ -s "$out/saved/page1.txt" ]; }
within 15 saved || fail "Save As wrote no text"
sleep 0.5
gone Velomira || fail "Save As put up a box instead of saying it in the status bar"
grab save-as-saved
"$kestrel" text "$pdf" --page 1 >"$out/kestrel-page1.txt" || fail "kestrel text failed"
cmp -s "$out/saved/page1.txt" "$out/kestrel-page1.txt" || fail "the saved text differs from the page's"

# Save Document As: the file type set to PNG in the dialog's type box (after
# the name box), then the name.
xdotool windowfocus --sync "$wid" || true
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key --clearmodifiers d
window 'Save Document As...' >/dev/null
xdotool key --clearmodifiers Tab
xdotool type --delay 50 P
xdotool key --clearmodifiers shift+Tab
sleep 0.3
grab save-document-dialog
xdotool type --delay 20 "$out/saved/book.png"
xdotool key --clearmodifiers Return
sleep 0.2
grab save-document-midway
report save-document-report
for p in $(seq 12); do
  [ "$(file -b "$out/saved/book$p.png" | cut -d, -f1)" = "PNG image data" ] || fail "book$p.png is not a PNG"
done
[ ! -e "$out/saved/book13.png" ] || fail "a thirteenth page file"
dpi=$(identify -format '%x' "$out/saved/book1.png" | cut -d' ' -f1)
quit

# Quick Save on, into its own folder, PNG, numbered names: Ctrl+S three times.
printf '[General]\nOptions=11101110000\nAutoSaveFolder=%s\nFileType=3\nNamingConvention=0\n' "$out/quick" >"$ini"
start
for i in 1 2 3; do
  xdotool key --clearmodifiers ctrl+s
  saved() { [ -s "$out/quick/report00$i.png" ]; }
  within 15 saved || fail "Quick Save $i wrote nothing"
done
sleep 0.5
grab quick-save
[ "$(ls "$out/quick" | tr '\n' ' ')" = "report001.png report002.png report003.png " ] ||
  fail "Quick Save wrote: $(ls "$out/quick")"
cmp -s "$out/quick/report001.png" "$out/quick/report003.png" || fail "the three saves differ"
quit
echo "save end to end passed (pages at $dpi); screenshots in $out"
