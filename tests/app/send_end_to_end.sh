#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sending end to end under a virtual X server: the Send menu, a Send shortcut
# and Ctrl+E start stand-ins for LibreOffice, GIMP, Inkscape and xdg-email
# (first on PATH; they record their arguments), and the Email Settings dialog
# opens from the Options menu (its screenshot stays in the output folder); at
# exit the private temporary folder keeps only the mail attachment.
# Usage: send_end_to_end.sh VELOMIRA OUTDIR   (DISPLAY set, e.g. by xvfb-run)
set -euo pipefail
velomira=$1
out=$2
rm -rf "$out"
mkdir -p "$out/xdg" "$out/fakes" "$out/log" "$out/tmp"
export XDG_CONFIG_HOME="$out/xdg"
export TMPDIR="$out/tmp"
export VELOMIRA_FAKE_LOG="$out/log"
root=$(cd "$(dirname "$0")/../.." && pwd)
pdf="$out/sample.pdf"
cp "$root/resources/sample.pdf" "$pdf"
for name in soffice gimp inkscape xdg-email; do
  cat >"$out/fakes/$name" <<'FAKE'
#!/bin/sh
log="$VELOMIRA_FAKE_LOG/$(basename "$0")"
printf '%s\n' "$@" > "$log.part" && mv "$log.part" "$log"
FAKE
  chmod 700 "$out/fakes/$name"
done
export PATH="$out/fakes:$PATH"

source "$(dirname "$0")/x11_helpers.sh"
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
focus() { xdotool windowfocus --sync "$wid" 2>/dev/null || true; }
menu() {
  focus
  xdotool key --clearmodifiers "alt+$1"
  sleep 0.3
  shift
  xdotool key --clearmodifiers "$@"
}
recorded() { [ -f "$out/log/$1" ]; }
# sent PROGRAM FIRST-ARGUMENT EXTENSION [LINE]: the stand-in ran, with its file (its last
# argument, or the one on LINE) in the private folder.
sent() {
  within 15 recorded "$1" || fail "$1 was not started"
  local file
  file=$(if [ -n "${4:-}" ]; then sed -n "${4}p" "$out/log/$1"; else tail -n 1 "$out/log/$1"; fi)
  [ "$(head -n 1 "$out/log/$1")" = "$2" ] || fail "$1 got: $(cat "$out/log/$1")"
  case "$file" in "$TMPDIR"/velomira-*/PDF*."$3") ;; *) fail "$1 got the file $file" ;; esac
  [ -s "$file" ] || fail "$1 got an empty or missing file $file"
  rm -f "$out/log/$1"
}

"$velomira" "$pdf" >"$out/velomira.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Velomira - \[sample\.pdf\]' | head -n 1) ||
  fail "no window with the document's caption"
focus
sleep 0.5

menu s w
sent soffice -n fodt
menu s g  # "Send to &GIMP"
file=$(within 15 recorded gimp && tail -n 1 "$out/log/gimp")
sent gimp "$file" png
[ "$(identify -format %wx%h "$file")" != "" ] || fail "GIMP's picture is not a picture"
focus
xdotool key --clearmodifiers ctrl+alt+i
file=$(within 15 recorded inkscape && tail -n 1 "$out/log/inkscape")
sent inkscape "$file" png
focus
xdotool key --clearmodifiers ctrl+e
within 15 recorded xdg-email || fail "xdg-email was not started"
expected=$(printf '%s\n' --subject Picture --body Image --attach "$(sed -n 6p "$out/log/xdg-email")")
[ "$(cat "$out/log/xdg-email")" = "$expected" ] || fail "xdg-email got: $(cat "$out/log/xdg-email")"
attachment=$(sed -n 6p "$out/log/xdg-email")
sent xdg-email --subject jpg 6
kill -0 "$pid" 2>/dev/null || fail "the viewer ended while sending"

# Options > Email Settings... (the third item), shown and cancelled with Esc.
menu o Down Down Return
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Email Settings$' | head -n 1) ||
  fail "no Email Settings dialog"
xdotool windowfocus --sync "$id" 2>/dev/null || true
sleep 0.5
grab email-settings
xdotool key --clearmodifiers Escape
gone() { ! xdotool search --onlyvisible --name '^Email Settings$' >/dev/null 2>&1; }
within 15 gone || fail "Esc did not close the Email Settings dialog"

menu f x
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the viewer did not quit from the File menu"
wait "$pid" || fail "the viewer exited with an error"
pid=
grep -q '^EmailProgram=2' "$XDG_CONFIG_HOME/Tesselby/Velomira.ini" || fail "the mail program was not kept"
# What was sent went with the program, but for the mail attachment, which the
# mail program may read only when the message is sent.
left=$(cd "$out/tmp" && ls -A velomira-*/ 2>/dev/null || true)
[ "$left" = "$(basename "$attachment")" ] || fail "left in the temporary folder: $left"
echo "send end to end passed; screenshots in $out"
