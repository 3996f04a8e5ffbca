# SPDX-License-Identifier: Apache-2.0
# Shared by the viewer's end-to-end scripts (sourced; $out is the output folder).

# grab NAME: a screenshot of the whole screen into the output folder.
grab() { import -window root -define png:exclude-chunks=date,time "$out/$1.png"; }

# within SECONDS COMMAND...: runs the command until it succeeds, for up to
# that many seconds (a busy machine repaints late).
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# gone TITLE: no shown window has that title.
gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# window TITLE: prints the id of a shown window of that title (waiting up to
# twenty seconds for it) and focuses it; fails the script when none comes.
window() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || fail "no window '$1'"
  xdotool windowfocus --sync "$id" || true
  sleep 0.5
  echo "$id"
}

# drag X1 Y1 X2 Y2: the left button pressed at the first point, moved in four
# steps to the second and released there.
drag() {
  local step
  xdotool mousemove "$1" "$2" mousedown 1
  for step in 1 2 3 4; do
    xdotool mousemove "$(($1 + ($3 - $1) * step / 4))" "$(($2 + ($4 - $2) * step / 4))"
    sleep 0.05
  done
  xdotool mouseup 1
}
