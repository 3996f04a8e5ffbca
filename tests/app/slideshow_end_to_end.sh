#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Full Screen and the slide show under a virtual X server with a window
# manager (a bare X server ignores maximising): Full Screen covers the screen
# without a caption bar, and F11 gives the window back;
# the slide show has no caption bar, the page number at the top centre, the
# page centred and the toolbar below it; the keys page; Esc gives the window
# back with its menu, whose Exit ends the program with the settings written. Screenshots stay in the output folder.
# Usage: slideshow_end_to_end.sh VELOMIRA OUTDIR   (DISPLAY set, e.g. by xvfb-run)
set -euo pipefail
velomira=$1
out=$2
rm -rf "$out"
mkdir -p "$out/xdg"
export XDG_CONFIG_HOME="$out/xdg"
ini="$XDG_CONFIG_HOME/Tesselby/Velomira.ini"
root=$(cd "$(dirname "$0")/../.." && pwd)
pdf="$out/three-pages.pdf"
qpdf --empty --pages "$root/resources/sample.pdf" "$root/resources/sample.pdf" "$root/resources/sample.pdf" -- "$pdf"

source "$(dirname "$0")/x11_helpers.sh"
pid=
wm=
fail() {
  echo "FAIL: $*" >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  exit 1
}
same() { cmp -s "$out/$1.png" "$out/$2.png"; }
# shot NAME PREVIOUS: a screenshot once the screen differs from PREVIOUS (up
# to fifteen seconds on a busy machine).
shot() {
  sleep 0.5
  grab "$1"
  local deadline=$((SECONDS + 15))
  while same "$1" "$2" && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.2
    grab "$1"
  done
}
geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }

openbox --sm-disable >"$out/openbox.log" 2>&1 &
wm=$!
within 10 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "the window manager did not start"
read -r SCREEN_W SCREEN_H < <(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }') ||
  { SCREEN_W=1280; SCREEN_H=1024; }

"$velomira" "$pdf" >"$out/velomira.log" 2>&1 &
pid=$!
# state: says in $viewer whether the viewer still runs, with the titles of
# the windows there are, for a failure to tell what the screen held.
state() {
  if kill -0 "$pid" 2>/dev/null; then
    viewer="the viewer runs; windows: $({ xdotool search --name . getwindowname %@ 2>/dev/null || true; } | tr '\n' '|')"
  else
    local status=0
    wait "$pid" || status=$?
    pid=
    viewer="the viewer ended with status $status"
  fi
}
# A minute for the first window: a loaded machine starts the viewer and the
# window manager late.
if ! wid=$(timeout 60 xdotool search --sync --name 'Velomira - \[three-pages\.pdf\]' | head -n 1); then
  state
  fail "no window with the document's caption ($viewer)"
fi
# The viewer asks for its window to be shown; under a window manager that is
# the manager's request to grant. A manager that ended, or lost the request
# while starting on a loaded machine, leaves the window unshown: the request is
# made again (and the manager started again) rather than failing on the
# machine's account. What happened is kept in the output folder.
viewable() { xwininfo -id "$wid" 2>/dev/null | grep -q 'Map State: IsViewable'; }
if ! within 20 viewable; then
  {
    echo "window $wid not shown after 20 s: $(xwininfo -id "$wid" 2>/dev/null | grep 'Map State')"
    kill -0 "$wm" 2>/dev/null && echo "the window manager runs" || echo "the window manager ended"
  } >>"$out/window-manager.log"
  if ! kill -0 "$wm" 2>/dev/null; then
    openbox --sm-disable >>"$out/openbox.log" 2>&1 &
    wm=$!
    within 10 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "the window manager did not start again"
  fi
  xdotool windowmap "$wid" 2>/dev/null || true
  within 30 viewable || { state; fail "the viewer's window is not shown ($(xwininfo -id "$wid" 2>/dev/null | grep 'Map State'); $viewer)"; }
fi
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true
sleep 0.5
grab normal
geometry
[ "$WIDTH" -lt "$SCREEN_W" ] || fail "the window starts as wide as the screen ($WIDTH)"

# View > Full Screen: the whole screen, without the caption bar.
xdotool key --clearmodifiers alt+v
sleep 0.3
xdotool key --clearmodifiers f
whole() { geometry && [ "$X" -eq 0 ] && [ "$Y" -eq 0 ] && [ "$WIDTH" -eq "$SCREEN_W" ] && [ "$HEIGHT" -eq "$SCREEN_H" ]; }
within 15 whole || fail "Full Screen did not cover the screen (${WIDTH}x$HEIGHT at $X,$Y)"
shot full-screen normal

# Tools > Slide Show: no caption bar, so the window's client area is the whole screen.
xdotool key --clearmodifiers alt+t
sleep 0.3
xdotool key --clearmodifiers s
within 15 whole || fail "the slide show keeps a caption bar or does not cover the screen (${WIDTH}x$HEIGHT at $X,$Y)"
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true
shot slide1 full-screen

# The dark pixels of a band of the screenshot: their bounding box WxH+X+Y.
ink() { convert "$out/$1.png" -crop "$2" +repage -colorspace gray -threshold 40% -trim -format '%w %h %X %Y\n' info: 2>/dev/null; }
centred() { [ $(($2 + $1 / 2 - SCREEN_W / 2)) -le 12 ] && [ $(($2 + $1 / 2 - SCREEN_W / 2)) -ge -12 ]; }
# "Page 1 of 3" at the top, centred.
read -r lw lh lx ly < <(ink slide1 "${SCREEN_W}x30+0+0") || fail "no page number at the top"
centred "$lw" "$lx" || fail "the page number is not centred (${lw} wide at $lx)"
# The page: the white run across the middle row, then down a column in its margin.
white() { convert "$out/slide1.png" -crop "$1" +repage -colorspace gray -threshold 99% -negate -trim \
  -format '%w %h %X %Y\n' info: 2>/dev/null; }
read -r pw _ px _ < <(white "${SCREEN_W}x4+0+$((SCREEN_H / 2))") || fail "no page in the slide show"
centred "$pw" "$px" || fail "the page is not centred (${pw} wide at $px)"
read -r _ ph _ py < <(white "4x${SCREEN_H}+$((px + 3))+0") || fail "no page in the slide show"
[ "$py" -gt 20 ] || fail "the page starts under the page number ($py)"
# The toolbar: its light grey face stands out of the blue background just below the page.
read -r tw _ tx _ < <(convert "$out/slide1.png" -crop "${SCREEN_W}x20+0+$((py + ph + 4))" +repage -colorspace gray \
  -threshold 85% -trim -format '%w %h %X %Y\n' info: 2>/dev/null) || fail "no toolbar below the page"
centred "$tw" "$tx" || fail "the toolbar is not centred (${tw} wide at $tx)"
[ "$tw" -gt "$pw" ] || fail "the toolbar below the page is narrower than the page (${tw})"

# The keys page; each changes the screen.
xdotool key --clearmodifiers space
shot after-space slide1
xdotool key --clearmodifiers End
shot after-end after-space
xdotool key --clearmodifiers Home
shot after-home after-end
xdotool key --clearmodifiers BackSpace
xdotool key --clearmodifiers End
shot after-backspace-end after-home
xdotool key --clearmodifiers BackSpace
shot after-backspace after-backspace-end
same slide1 after-space && fail "Space did not change the page"
same after-space after-end && fail "End did not change the page"
same after-end after-home && fail "Home did not change the page"
same after-backspace-end after-backspace && fail "Backspace did not change the page"
kill -0 "$pid" 2>/dev/null || fail "the viewer ended while paging"

# Esc leaves the show for the window, its caption bar back, the viewer running.
xdotool key --clearmodifiers Escape
# It was in full screen before the show, and is again.
within 15 whole || fail "Esc did not give the window back in full screen (${WIDTH}x$HEIGHT at $X,$Y)"
shot after-esc after-backspace
kill -0 "$pid" 2>/dev/null || fail "Esc in the slide show ended the viewer"
# F11 leaves full screen: the window as it was before, with its caption bar.
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true
xdotool key --clearmodifiers F11
framed() { geometry && [ "$Y" -gt 0 ] && [ "$WIDTH" -lt "$SCREEN_W" ] && [ "$HEIGHT" -lt "$SCREEN_H" ]; }
within 15 framed || fail "F11 did not give the window back with its caption bar (${WIDTH}x$HEIGHT at $X,$Y)"
# The menu bar is back: File > Exit ends the program, the settings written as before the show.
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key --clearmodifiers x
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "File > Exit after the slide show did not end the viewer"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the viewer exited with status $status"
[ -f "$ini" ] || fail "no settings file written"
grep -q '^Options=11101010000' "$ini" || fail "settings: $(cat "$ini")"
kill "$wm" 2>/dev/null || true
echo "slide show end to end passed; screenshots in $out"
