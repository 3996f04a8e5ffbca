#!/usr/bin/env bash
# Whole-document save against qpdf in one run: `kestrel save IN --out OUT` and
# `qpdf IN OUT` on the GeoTopo document (five times each, alternating) and then
# once each on every corpus file both open (passwords from reference.tsv).
# Reports time and peak memory of each and their ratios (peer / ours: above 1
# means kestrel is faster or smaller). Run by hand:
#   bench/save_peers.sh [build-dir] [file.pdf]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
corpus="${VELOMIRA_CORPUS:-$root/../shared/corpus}"
pdf="${2:-$corpus/documents/009-pdflatex-geotopo__GeoTopo-komprimiert.pdf}"
kestrel="$build/bin/kestrel"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One timed run: appends "seconds peak-KB" to the log.
timed() { local log=$1; shift; /usr/bin/time -f "%e %M" -a -o "$log" "$@" >/dev/null 2>&1; }
sum() { grep -v -i command "$1" | awk -v c="$2" '{s += $c} END {printf "%.3f", s}'; }
median() { grep -v -i command "$1" | awk -v c="$2" '{print $c}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
report() {  # name ours-log peer-log
  local tk tp mk mp
  tk=$(sum "$2" 1); tp=$(sum "$3" 1); mk=$(median "$2" 2); mp=$(median "$3" 2)
  printf "%s: seconds kestrel %s  qpdf %s  ratio qpdf/kestrel %.2f\n" "$1" "$tk" "$tp" "$(echo "$tp / ($tk + 0.0001)" | bc -l)"
  printf "%s: median peak MB kestrel %.1f  qpdf %.1f  ratio qpdf/kestrel %.2f\n" "$1" "$(echo "$mk / 1024" | bc -l)" \
    "$(echo "$mp / 1024" | bc -l)" "$(echo "$mp / $mk" | bc -l)"
}

: > "$tmp/geo.ours"; : > "$tmp/geo.peer"
for _ in 1 2 3 4 5; do
  timed "$tmp/geo.ours" "$kestrel" save "$pdf" --out "$tmp/k.pdf"
  timed "$tmp/geo.peer" qpdf "$pdf" "$tmp/q.pdf"
done
report "$(basename "$pdf") x5" "$tmp/geo.ours" "$tmp/geo.peer"

: > "$tmp/all.ours"; : > "$tmp/all.peer"
files=0
while IFS=$'\t' read -r path pages size password; do
  [ "$path" = "# file" ] && continue
  [ "$password" = "(unknown)" ] && continue
  pw=""; [ "$password" = "-" ] || [ "$password" = "(empty)" ] || pw="$password"
  f="$corpus/$path"
  # Only files that both programs save: a refusal costs nothing worth comparing.
  timeout 60 "$kestrel" save "$f" --out "$tmp/k.pdf" ${pw:+--password "$pw"} >/dev/null 2>&1 || continue
  timeout 60 qpdf ${pw:+--password="$pw"} "$f" "$tmp/q.pdf" >/dev/null 2>&1 || [ $? -eq 3 ] || continue
  timed "$tmp/all.ours" timeout 60 "$kestrel" save "$f" --out "$tmp/k.pdf" ${pw:+--password "$pw"} || true
  timed "$tmp/all.peer" timeout 60 qpdf ${pw:+--password="$pw"} "$f" "$tmp/q.pdf" || true
  files=$((files + 1))
done < "$corpus/reference.tsv"
report "corpus ($files files)" "$tmp/all.ours" "$tmp/all.peer"
