#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Whole-document save against the peers in one run: `kestrel save IN --out OUT`,
# `qpdf IN OUT` and `mutool clean IN OUT` on the GeoTopo document (five times
# each, in turn) and then once each on every corpus file all three save
# (passwords from reference.tsv). Reports time and peak memory of each and their
# ratios (peer / ours: above 1 means kestrel is faster or smaller). Run by hand:
#   nice bench/save_peers.sh [build-dir] [file.pdf]
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"

# One timed run: appends "seconds peak-KB" to the log.
timed() { local log=$1; shift; /usr/bin/time -f "%e %M" -a -o "$log" "$@" >/dev/null 2>&1; }
sum() { grep -v -i command "$1" | awk -v c="$2" '{s += $c} END {printf "%.3f", s}'; }
median() { grep -v -i command "$1" | awk -v c="$2" '{print $c}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
report() {  # name ours-log peer-name peer-log
  local tk tp mk mp
  tk=$(sum "$2" 1); tp=$(sum "$4" 1); mk=$(median "$2" 2); mp=$(median "$4" 2)
  printf "%s: seconds kestrel %s  %s %s  ratio %s/kestrel %.2f\n" "$1" "$tk" "$3" "$tp" "$3" "$(echo "$tp / ($tk + 0.0001)" | bc -l)"
  printf "%s: median peak MB kestrel %.1f  %s %.1f  ratio %s/kestrel %.2f\n" "$1" "$(echo "$mk / 1024" | bc -l)" \
    "$3" "$(echo "$mp / 1024" | bc -l)" "$3" "$(echo "$mp / $mk" | bc -l)"
}

: > "$tmp/geo.ours"; : > "$tmp/geo.qpdf"; : > "$tmp/geo.mutool"
for _ in 1 2 3 4 5; do
  timed "$tmp/geo.ours" "$kestrel" save "$pdf" --out "$tmp/k.pdf"
  timed "$tmp/geo.qpdf" qpdf "$pdf" "$tmp/q.pdf"
  timed "$tmp/geo.mutool" mutool clean "$pdf" "$tmp/m.pdf"
done
report "$(basename "$pdf") x5" "$tmp/geo.ours" qpdf "$tmp/geo.qpdf"
report "$(basename "$pdf") x5" "$tmp/geo.ours" mutool "$tmp/geo.mutool"

: > "$tmp/all.ours"; : > "$tmp/all.qpdf"; : > "$tmp/all.mutool"
files=0
while IFS=$'\t' read -r path pages size password; do
  [[ "$path" == \#* ]] && continue
  [ "$password" = "(unknown)" ] && continue
  pw=""; [ "$password" = "-" ] || [ "$password" = "(empty)" ] || pw="$password"
  f="$corpus/$path"
  # Only files that all three save: a refusal costs nothing worth comparing.
  timeout 60 "$kestrel" save "$f" --out "$tmp/k.pdf" ${pw:+--password "$pw"} >/dev/null 2>&1 || continue
  timeout 60 qpdf ${pw:+--password="$pw"} "$f" "$tmp/q.pdf" >/dev/null 2>&1 || [ $? -eq 3 ] || continue
  timeout 60 mutool clean ${pw:+-p "$pw"} "$f" "$tmp/m.pdf" >/dev/null 2>&1 || continue
  timed "$tmp/all.ours" timeout 60 "$kestrel" save "$f" --out "$tmp/k.pdf" ${pw:+--password "$pw"} || true
  timed "$tmp/all.qpdf" timeout 60 qpdf ${pw:+--password="$pw"} "$f" "$tmp/q.pdf" || true
  timed "$tmp/all.mutool" timeout 60 mutool clean ${pw:+-p "$pw"} "$f" "$tmp/m.pdf" || true
  files=$((files + 1))
done < "$corpus/reference.tsv"
report "corpus ($files files)" "$tmp/all.ours" qpdf "$tmp/all.qpdf"
report "corpus ($files files)" "$tmp/all.ours" mutool "$tmp/all.mutool"
