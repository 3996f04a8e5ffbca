#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The installed program in the desktop's language under a virtual X server:
# started under de_DE.UTF-8, its open dialog (Qt's own) is titled "Öffnen" and
# Alt+D opens its "&Datei" menu; started under C, the dialog is "Open" and
# Alt+D opens nothing. Screenshots of each in the output folder.
# Usage: languages_end_to_end.sh VELOMIRA OUTDIR   (DISPLAY set, e.g. by xvfb-run)
set -euo pipefail
velomira=$1
out=$2
rm -rf "$out"
mkdir -p "$out/xdg"
export XDG_CONFIG_HOME="$out/xdg"
unset LANGUAGE LC_ALL LC_MESSAGES

source "$(dirname "$0")/x11_helpers.sh"
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
# The viewer's shown windows, menus included.
shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }
more_shown_than() { [ "$(shown | wc -l)" -gt "$1" ]; }

# start LANG: the viewer under that locale, its main window focused.
start() {
  LANG=$1 "$velomira" >"$out/velomira-$1.log" 2>&1 &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Velomira$' | head -n 1) ||
    fail "no main window under $1"
  xdotool windowfocus --sync "$wid" || true
  sleep 0.5
}
stop() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

# open_dialog_is TITLE NAME: Ctrl+O shows the open dialog under that title.
open_dialog_is() {
  xdotool key --clearmodifiers ctrl+o
  window "$1" >/dev/null
  grab "$2"
  xdotool key --clearmodifiers Escape
  within 15 gone "$1" || fail "the open dialog did not close on Esc"
  xdotool windowfocus --sync "$wid" || true
  sleep 0.3
}

start de_DE.UTF-8
open_dialog_is "Öffnen" open-dialog-de
before=$(shown | wc -l)
xdotool key --clearmodifiers alt+d
within 10 more_shown_than "$before" || fail "Alt+D opened no menu under de_DE.UTF-8"
grab file-menu-de
xdotool key --clearmodifiers Escape
stop

start C
open_dialog_is "Open" open-dialog-c
before=$(shown | wc -l)
xdotool key --clearmodifiers alt+d
sleep 1
grab no-menu-c
! more_shown_than "$before" || fail "Alt+D opened a menu under C"
stop
echo "ok"
