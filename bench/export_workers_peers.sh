#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A 100-page export on 1, 2, 4 and 8 threads beside mutool draw of the same
# pages, all as PNG at one resolution. The book is a corpus document repeated
# (qpdf) up to BOOK_PAGES pages, as bench/text_peers.sh builds it. Each program
# runs RUNS times (default 5) in turns; the medians of wall time and peak
# memory are reported, with kestrel's time as a ratio to mutool's and to its
# own one-thread time. The files of every thread count are checked to be the
# one-thread files byte for byte. A loaded machine moves every figure: read
# the ratios, and run it when the machine is quiet where you can.
# Usage: bench/export_workers_peers.sh [BUILD_DIR] [PDF]
# Environment: BOOK_PAGES (100), DPI (72), RUNS (5), WORKERS ("1 2 4 8").
set -euo pipefail
source "$(dirname "$0")/common.sh" "$@"
book_pages="${BOOK_PAGES:-100}"
dpi="${DPI:-72}"
runs="${RUNS:-5}"
workers="${WORKERS:-1 2 4 8}"
for tool in qpdf mutool pdfinfo; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed"; exit 1; }
done
make_book "$pdf" "$book_pages" "$tmp/book.pdf"

# One run of a command into a fresh folder: "seconds kilobytes", timed by
# run_measured (nanosecond clock from fork to exit, peak memory).
measure="$build/bin/run_measured"
[ -x "$measure" ] || { echo "$measure is missing: build the project (scripts/build.sh)"; exit 1; }
once() {
  local out=$1
  shift
  rm -rf "$out"
  mkdir -p "$out"
  "$measure" 600 "$@" || { echo "failed: $*" >&2; echo "0 0"; }
}

: > "$tmp/rows"
for run in $(seq 1 "$runs"); do
  for w in $workers; do
    echo "k$w $(once "$tmp/k$w" "$kestrel" export "$tmp/book.pdf" --first 1 --last "$book_pages" --dpi "$dpi" \
      --format png --workers "$w" --out "$tmp/k$w/page.png")" >> "$tmp/rows"
  done
  echo "mutool $(once "$tmp/m" mutool draw -q -r "$dpi" -o "$tmp/m/page%d.png" "$tmp/book.pdf" "1-$book_pages")" \
    >> "$tmp/rows"
done

same="yes"
first=$(echo "$workers" | awk '{print $1}')
for w in $workers; do
  [ "$(ls "$tmp/k$w" | wc -l)" = "$book_pages" ] || same="no ($w threads wrote $(ls "$tmp/k$w" | wc -l) files)"
  diff -rq "$tmp/k$first" "$tmp/k$w" > /dev/null || same="no ($w threads differ from $first)"
done

echo "book: $(basename "$pdf") repeated to $book_pages pages; PNG at $dpi dpi; $runs runs;" \
  "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "files of every thread count identical to $first thread's: $same"
python3 - "$tmp/rows" "$workers" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, s, kb = line.split()
    rows.setdefault(name, []).append((float(s), float(kb)))
med = {k: (statistics.median(s for s, _ in v), statistics.median(m for _, m in v)) for k, v in rows.items()}
mt, mm = med["mutool"]
one = med["k" + sys.argv[2].split()[0]][0]
print(f"{'program':<18}{'median s':>9}{'peak MB':>9}{'/ mutool time':>15}{'/ mutool peak':>15}{'speed-up':>10}")
print(f"{'mutool draw':<18}{mt:>9.2f}{mm / 1024:>9.0f}{1:>15.2f}{1:>15.2f}{'':>10}")
for w in sys.argv[2].split():
    t, m = med["k" + w]
    print(f"{'kestrel, ' + w + ' thr.':<18}{t:>9.2f}{m / 1024:>9.0f}{t / mt:>15.2f}{m / mm:>15.2f}{one / t:>10.2f}")
PY
