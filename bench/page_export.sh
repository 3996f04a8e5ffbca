#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Pages written to files by the engine's page export beside pdftoppm, both as
# PNG, in one run:
#  - page 1 of the first N render-corpus files (default 20) at 300 dpi:
#    kestrel export next to pdftoppm -png -r 300 (median time and peak-memory
#    ratios);
#  - pages 1-100 of the corpus's longest document at 96 dpi: kestrel export
#    next to pdftoppm -png -r 96 (time and peak-memory ratios).
# Usage: bench/page_export.sh [CORPUS_DIR] [N]
default_n=20
source "$(dirname "$0")/corpus_bench.sh"

while IFS= read -r -d '' f; do
  kt=$(measure 300 "$bin/kestrel" export "$f" --first 1 --last 1 --dpi 300 --format png --out "$work/k.png")
  pt=$(measure 300 pdftoppm -png -r 300 -f 1 -l 1 -singlefile "$f" "$work/p")
  rm -f "$work"/k*.png "$work"/p*.png
  echo "$kt $pt" >> "$rows"
done < <(find "$corpus/render" -name '*.pdf' -print0 | sort -z | head -z -n "$n")

# The longest document without a password that has at least 100 pages.
long=$(awk -F'\t' '!/^#/ && $2 + 0 >= 100 && $4 == "-" { print $2 "\t" $1 }' "$corpus/reference.tsv" | sort -rn | head -n 1 | cut -f2)
book=""
if [ -n "$long" ]; then
  mkdir -p "$work/k" "$work/p"
  kb=$(measure 300 "$bin/kestrel" export "$corpus/$long" --first 1 --last 100 --dpi 96 --format png --out "$work/k/page.png")
  pb=$(measure 300 pdftoppm -png -r 96 -f 1 -l 100 "$corpus/$long" "$work/p/page")
  book="$long $(ls "$work/k" | wc -l) $(ls "$work/p" | wc -l) $kb $pb"
fi

python3 - "$rows" "$book" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
r = [(float(x[0]) / max(float(x[2]), 0.01), float(x[1]) / float(x[3])) for x in rows if 'fail' not in x]
print(f"page 1 at 300 dpi, PNG, {len(rows)} files ({len(rows) - len(r)} failed on either side)")
if r:
    print(f"  kestrel export / pdftoppm -png -r 300: time {statistics.median(t for t, _ in r):.2f}, "
          f"peak memory {statistics.median(m for _, m in r):.2f} (medians)")
book = sys.argv[2].split()
if not book:
    print("100 pages at 96 dpi: no document of 100 pages in the corpus")
elif 'fail' in book[3:]:
    print(f"100 pages of {book[0]} at 96 dpi: a side failed ({' '.join(book[3:])})")
else:
    kt, km, pt, pm = map(float, book[3:7])
    print(f"100 pages of {book[0]} at 96 dpi, PNG: files {book[1]} / {book[2]}")
    print(f"  kestrel export {kt:.2f} s {km / 1024:.0f} MB, pdftoppm {pt:.2f} s {pm / 1024:.0f} MB: "
          f"time ratio {kt / max(pt, 0.01):.2f}, peak memory ratio {km / pm:.2f}")
PY
