#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A table pasted into a spreadsheet as cells: LibreOffice prints a small ruled
# spreadsheet to PDF, the viewer opens it under a virtual X server, the crop
# area is dragged around the table, the text form set to table in the area's
# menu and the area copied as text; then LibreOffice Calc, on the same display
# (and so the same clipboard), pastes into a new sheet, and the pasted cells
# must be the spreadsheet's.
# Usage: table_paste_end_to_end.sh VELOMIRA OUTDIR   (DISPLAY set, e.g. by xvfb-run)
# Exit status 77 (skipped) when LibreOffice or its Python bridge is missing.
set -euo pipefail
velomira=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
# The office's own Python: the bridge is installed for the system's.
python=/usr/bin/python3
if ! command -v soffice >/dev/null || ! "$python" -c 'import uno' 2>/dev/null; then
  echo "SKIP: needs soffice and python3-uno"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out/xdg"
export XDG_CONFIG_HOME="$out/xdg"
# The office keeps its profile in the output folder, away from the user's.
profile="-env:UserInstallation=file://$out/office-profile"

source "$here/x11_helpers.sh"
pid=
office=
fail() {
  echo "FAIL: $*" >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$office" ] && kill "$office" 2>/dev/null
  exit 1
}

# The table as a PDF, without the outline the office would add (the viewer
# would show it in a panel beside the page). The office's first start on a
# new profile may fail to load the file; a second start has the profile.
cp "$here/stock_table.fods" "$out/"
for attempt in 1 2; do
  soffice "$profile" --headless --convert-to \
    'pdf:calc_pdf_Export:{"ExportBookmarks":{"type":"boolean","value":"false"}}' \
    --outdir "$out" "$out/stock_table.fods" >"$out/convert.log" 2>&1 || true
  [ -s "$out/stock_table.pdf" ] && break
done
[ -s "$out/stock_table.pdf" ] || fail "LibreOffice made no PDF of the spreadsheet ($(tail -n 1 "$out/convert.log"))"

"$velomira" "$out/stock_table.pdf" >"$out/velomira.log" 2>&1 &
pid=$!
wid=$(window 'Velomira - \[stock_table\.pdf\]')
eval "$(xdotool getwindowgeometry --shell "$wid")"
wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT

# The table is the only ink on the page: its box is that of the dark pixels
# between the tool bar and the status bar, inside the page's edges (the page
# fills the view's width).
left=$((wx + 40)) top=$((wy + 80))
inked() {
  grab page
  box=$(convert "$out/page.png" -crop "$((ww - 110))x$((wh - 130))+${left}+${top}" +repage \
          -colorspace gray -threshold 50% -negate -format '%@' info: 2>/dev/null) &&
    [[ "$box" =~ ^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+$ ]] && [ "${box%%x*}" -gt 100 ]
}
within 15 inked || fail "the table does not show (dark pixels at '${box:-}')"
IFS='x+' read -r tw th tx ty <<<"$box"
echo "table at $box from $left,$top"

# The crop tool, and an area a little larger than the table.
xdotool key --clearmodifiers ctrl+k
sleep 0.5
x1=$((left + tx - 12)) y1=$((top + ty - 12)) x2=$((left + tx + tw + 12)) y2=$((top + ty + th + 12))
xdotool mousemove "$x1" "$y1" mousedown 1
for step in 1 2 3 4; do
  xdotool mousemove "$((x1 + (x2 - x1) * step / 4))" "$((y1 + (y2 - y1) * step / 4))"
  sleep 0.05
done
xdotool mouseup 1
sleep 0.5

# The area's menu: text as a table.
xdotool mousemove "$(((x1 + x2) / 2))" "$(((y1 + y2) / 2))" click 3
sleep 1
grab menu
xdotool key --clearmodifiers t
sleep 0.5

# Copy as text: tab-separated text and an HTML table.
echo -n before | xclip -selection clipboard
copied() {
  xdotool key --clearmodifiers ctrl+c
  sleep 0.5
  xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx text/html
}
within 15 copied || fail "Copy as text put no text/html on the clipboard (it offers: $(xclip -selection clipboard -t TARGETS -o 2>/dev/null | tr '\n' ' '))"
xclip -selection clipboard -t text/html -o >"$out/copied.html"
xclip -selection clipboard -t UTF8_STRING -o >"$out/copied.txt"
grep -q '<table' "$out/copied.html" || fail "the clipboard's text/html holds no table"
grep -q $'\t' "$out/copied.txt" || fail "the copied text has no tab between cells"

# Calc on the same display pastes while the viewer still owns the clipboard.
pipe="velomira-paste-$$"
SAL_USE_VCLPLUGIN=gen soffice "$profile" --calc --norestore --nologo --nodefault \
  "--accept=pipe,name=$pipe;urp;" >"$out/calc.log" 2>&1 &
office=$!
"$python" "$here/calc_paste_cells.py" "$pipe" "$out/stock_table.fods" "$out/pasted.txt" >"$out/paste.log" 2>&1 &
paste=$!
# Calc asks how to read the pasted HTML (its locale): the defaults, as a user
# who presses Enter takes them.
if dialog=$(timeout 120 xdotool search --sync --onlyvisible --name '^Import Options$' | head -n 1); then
  xdotool windowfocus --sync "$dialog" || true
  sleep 0.3
  xdotool key --clearmodifiers Return
fi
grab calc
status=0
wait "$paste" || status=$?
kill "$office" 2>/dev/null || true
wait "$office" 2>/dev/null || true
office=
cat "$out/paste.log"
[ "$status" -eq 0 ] || fail "Calc's pasted cells differ from the spreadsheet's (pasted: $(tr '\t\n' '|/' <"$out/pasted.txt" 2>/dev/null))"

kill -0 "$pid" 2>/dev/null || fail "the viewer ended while Calc pasted"
kill -TERM "$pid"
wait "$pid" || true
echo "table paste end to end passed; files in $out"
