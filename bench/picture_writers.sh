#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The page picture writers beside the peers, on page 1 of the first N corpus
# files (default 30) at 150 dpi:
#  - kestrel render --format tiff next to pdftoppm -tiff -tiffcompression lzw
#    (time and peak memory, median ratios);
#  - the GIF writer (bench_gif_writer) next to ImageMagick's convert on the
#    same PPM bitmaps (time and peak memory, median ratios);
#  - the share of GIF pages that match pdftoppm by page_agreement (the GIF
#    is read back through convert).
# Usage: bench/picture_writers.sh [CORPUS_DIR] [N]
default_n=30
source "$(dirname "$0")/corpus_bench.sh"

while IFS= read -r -d '' f; do
  kt=$(measure 60 "$bin/kestrel" render "$f" --page 1 --dpi 150 --out "$work/k.tiff" --format tiff)
  pt=$(measure 60 pdftoppm -r 150 -f 1 -l 1 -singlefile -tiff -tiffcompression lzw "$f" "$work/p")
  pdftoppm -r 150 -f 1 -l 1 -singlefile "$f" "$work/p" >/dev/null 2>&1 || continue
  gw=$(measure 60 "$bin/bench_gif_writer" "$work/p.ppm" "$work/g.gif")
  gc=$(measure 60 convert "$work/p.ppm" "$work/c.gif")
  match=fail
  if timeout 60 "$bin/kestrel" render "$f" --page 1 --dpi 150 --out "$work/k.gif" --format gif >/dev/null 2>&1 &&
     convert "$work/k.gif" "$work/k.ppm" >/dev/null 2>&1; then
    share=$("$bin/page_agreement" "$work/k.ppm" "$work/p.ppm" 2>/dev/null)
    if [ -n "$share" ] && [ "$share" != "-" ]; then
      if python3 -c "import sys; sys.exit(0 if float('$share') >= 0.98 else 1)"; then match=yes; else match=no; fi
    fi
  fi
  echo "$kt $pt $gw $gc $match" >> "$rows"
done < <(find "$corpus/render" -name '*.pdf' -print0 | sort -z | head -z -n "$n")

python3 - "$rows" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
def ratios(a, b):
    r = [(float(x[a]) / max(float(x[b]), 0.01), float(x[a + 1]) / float(x[b + 1]))
         for x in rows if 'fail' not in x[a:a + 2] + x[b:b + 2]]
    if not r: return "no pages"
    return f"time {statistics.median(t for t, _ in r):.2f}, peak memory {statistics.median(m for _, m in r):.2f} over {len(r)} pages"
print(f"pages: {len(rows)}")
print("kestrel --format tiff / pdftoppm -tiff lzw:", ratios(0, 2))
print("GIF writer / convert ppm->gif:", ratios(4, 6))
m = [x[8] for x in rows]
print(f"GIF pages matching pdftoppm: {m.count('yes')} of {len([v for v in m if v != 'fail'])}")
PY
