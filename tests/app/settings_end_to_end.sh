#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Settings end to end under a virtual X server: a tip of the day at start-up,
# the general settings and hotkey dialogs and the about box from the menus
# (screenshots of each in the output folder), and the dialog's change in the
# settings file after Exit.
# Usage: settings_end_to_end.sh VELOMIRA OUTDIR   (DISPLAY set, e.g. by xvfb-run)
set -euo pipefail
velomira=$1
out=$2
rm -rf "$out"
mkdir -p "$out/xdg/Tesselby"
export XDG_CONFIG_HOME="$out/xdg"
ini="$XDG_CONFIG_HOME/Tesselby/Velomira.ini"
printf '[General]\nOptions=11110000000\nTips=3\n' >"$ini"

source "$(dirname "$0")/x11_helpers.sh"
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
# dialog TITLE: waits for a window of that title and takes its screenshot.
dialog() {
  window "$1" >/dev/null
  grab "$2"
}
# menu MENUKEY ITEMKEY: an item of the main window's menu bar by its mnemonics.
menu() {
  xdotool windowfocus --sync "$wid" || true
  xdotool key --clearmodifiers "alt+$1"
  sleep 0.3
  xdotool key --clearmodifiers "$2"
}

"$velomira" >"$out/velomira.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velomira$' | head -n 1) || fail "no main window"
xdotool windowfocus --sync "$wid" || true
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The tip comes 600 ms after start-up: its frame's left edge, 30 pixels in,
# runs down the window's background.
pixel() { convert "$out/tip.png" -format "%[pixel:p{$1,$2}]" info:; }
tip_shown() { grab tip && [ "$(pixel $((X + 30)) $((Y + 250)))" = "srgb(0,0,0)" ] && [ "$(pixel $((X + 31)) $((Y + 250)))" != "srgb(0,0,0)" ]; }
within 15 tip_shown || fail "no tip of the day"

# General settings: switch Quick Save on (the third check box) and confirm.
menu o g
dialog "General Settings" general-settings
xdotool key --clearmodifiers Tab Tab space
sleep 0.3
grab general-settings-quick-save
xdotool key --clearmodifiers Return
within 15 gone "General Settings" || fail "the settings dialog did not close on Enter"

# The hotkey dialog, cancelled with Esc while a hotkey control has the focus
# (it takes other keys as the shortcut being typed).
menu o h
dialog "Hotkey Settings" hotkey-settings
xdotool key --clearmodifiers Escape
within 15 gone "Hotkey Settings" || fail "the hotkey dialog did not close on Esc"

# The about box.
menu h a
dialog "About" about
xdotool key --clearmodifiers Return
within 15 gone "About" || fail "the about box did not close"

# Exit: the settings file holds the change.
menu f x
ended() { ! kill -0 "$pid" 2>/dev/null; }
within 15 ended || fail "the viewer did not quit"
wait "$pid" || fail "the viewer exited with an error"
pid=
grep -q '^Options=11110100000$' "$ini" || fail "settings after Exit: $(cat "$ini")"
grep -q '^Tips=4$' "$ini" || fail "the next tip was not stored: $(cat "$ini")"
echo "settings end to end passed; screenshots in $out"
