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
