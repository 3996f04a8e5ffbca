# Shared by the corpus bench scripts, sourced with the script's arguments
# [CORPUS_DIR] [N] after setting default_n: root, corpus, n, bin (the built
# programs), a scratch folder work removed at exit, an empty rows file in it,
# and measure.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpus=${1:-${VELOMIRA_CORPUS:-$root/../shared/corpus}}
n=${2:-$default_n}
bin=$root/build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows="$work/rows.txt"
: > "$rows"

# measure SECONDS COMMAND...: "seconds kilobytes" (wall time and peak memory)
# of the command with its output thrown away, or "fail fail" when it failed or
# ran past the limit.
measure() {
  local limit=$1
  shift
  if /usr/bin/time -f '%e %M' -o "$work/t" timeout "$limit" "$@" >/dev/null 2>&1; then cat "$work/t"; else echo "fail fail"; fi
}
