#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Page text of a whole document against peers in one run: every page of a
# 117-page LaTeX book extracted by kestrel (plain text, type 8, through the
# renderer's text capture; running text, type 0, through the direct
# extractor; and type 8 straight from the file, one call per page as Save
# Document As makes them), pdftotext and mutool. Reports wall time and peak memory of each
# (medians of RUNS runs) and the ratios peer / ours. Run by hand:
#   bench/text_peers.sh [build-dir] [pdf]
# With BOOK_PAGES=N the document is first repeated (qpdf) into a book of N
# pages, e.g. BOOK_PAGES=350 for a long book.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
if [ -n "${BOOK_PAGES:-}" ]; then
  make_book "$pdf" "$BOOK_PAGES" "$tmp/book.pdf"
  pdf="$tmp/book.pdf"
  pages=$BOOK_PAGES
fi

# "seconds kilobytes" of one command, its output thrown away: the medians of
# RUNS runs (5 unless set), so that a shared, loaded machine skews neither.
measure() {
  local times=() kbs=() s kb
  for _ in $(seq 1 "${RUNS:-5}"); do
    /usr/bin/time -f "%e %M" -o "$tmp/time" "$@" > /dev/null 2>&1 || true
    read -r s kb < "$tmp/time"
    times+=("$s")
    kbs+=("$kb")
  done
  median() { printf "%s\n" "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  echo "$(median "${times[@]}") $(median "${kbs[@]}")"
}

echo "file: $(basename "$pdf"), $pages pages"
read -r t8 m8 <<< "$(measure "$kestrel" text "$pdf" --pages "1-$pages" --type 8)"
read -r t0 m0 <<< "$(measure "$kestrel" text "$pdf" --pages "1-$pages" --type 0)"
read -r tf mf <<< "$(measure "$kestrel" text "$pdf" --pages "1-$pages" --type 8 --from-file)"
read -r tp mp <<< "$(measure pdftotext "$pdf" -)"
read -r tm mm <<< "$(measure mutool draw -q -F txt -o - "$pdf")"
printf "%-22s %8s %10s\n" "" "seconds" "peak MB"
row() { printf "%-22s %8.2f %10.1f\n" "$1" "$2" "$(echo "$3 / 1024" | bc -l)"; }
row "kestrel type 8" "$t8" "$m8"
row "kestrel type 0" "$t0" "$m0"
row "kestrel from file" "$tf" "$mf"
row "pdftotext" "$tp" "$mp"
row "mutool draw -F txt" "$tm" "$mm"
ratio() { echo "$1 / $2" | bc -l; }
printf "time ratio pdftotext / kestrel type 8: %.2f   type 0: %.2f\n" "$(ratio "$tp" "$t8")" "$(ratio "$tp" "$t0")"
printf "from the file, pdftotext / kestrel: time %.2f   memory %.2f\n" "$(ratio "$tp" "$tf")" "$(ratio "$mp" "$mf")"
printf "time ratio mutool / kestrel type 8:    %.2f   type 0: %.2f\n" "$(ratio "$tm" "$t8")" "$(ratio "$tm" "$t0")"
printf "memory ratio pdftotext / kestrel type 8: %.2f   type 0: %.2f\n" "$(ratio "$mp" "$m8")" "$(ratio "$mp" "$m0")"
printf "memory ratio mutool / kestrel type 8:    %.2f   type 0: %.2f\n" "$(ratio "$mm" "$m8")" "$(ratio "$mm" "$m0")"
