#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Vector page outputs in one run, on page 1 of the first N render-corpus
# files (default 20):
#  - EPS: kestrel render --format eps next to pdftops -eps (median time and
#    peak-memory ratios);
#  - WMF, EMF and EMF+: kestrel render next to the same page written as a
#    bitmap by kestrel at 150 dpi (no Debian program writes EMF from PDF).
# Usage: bench/vector_pages.sh [CORPUS_DIR] [N]
default_n=20
source "$(dirname "$0")/corpus_bench.sh"

while IFS= read -r -d '' f; do
  ke=$(measure 300 "$bin/kestrel" render "$f" --page 1 --dpi 72 --format eps --out "$work/k.eps")
  pe=$(measure 300 pdftops -eps -f 1 -l 1 "$f" "$work/p.eps")
  kb=$(measure 300 "$bin/kestrel" render "$f" --page 1 --dpi 150 --format bmp --out "$work/k.bmp")
  kw=$(measure 300 "$bin/kestrel" render "$f" --page 1 --dpi 150 --format wmf --out "$work/k.wmf")
  km=$(measure 300 "$bin/kestrel" render "$f" --page 1 --dpi 150 --format emf --out "$work/k.emf")
  kp=$(measure 300 "$bin/kestrel" render "$f" --page 1 --dpi 150 --format emfplus --out "$work/k.emfplus")
  rm -f "$work"/k.* "$work"/p.eps
  echo "$ke $pe $kb $kw $km $kp" >> "$rows"
done < <(find "$corpus/render" -name '*.pdf' -print0 | sort -z | head -z -n "$n")

python3 - "$rows" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
def pairs(a, b):
    # measure gives "seconds kilobytes" or "fail": columns 2a, 2a+1 per tool.
    out = []
    for x in rows:
        t = x[2 * a:2 * a + 2], x[2 * b:2 * b + 2]
        if 'fail' in t[0] or 'fail' in t[1] or len(t[0]) < 2 or len(t[1]) < 2:
            continue
        out.append((float(t[0][0]) / max(float(t[1][0]), 0.01), float(t[0][1]) / float(t[1][1])))
    return out
def show(label, a, b):
    r = pairs(a, b)
    if r:
        print(f"  {label}: time {statistics.median(t for t, _ in r):.2f}, "
              f"peak memory {statistics.median(m for _, m in r):.2f} (medians of {len(r)} pages)")
    else:
        print(f"  {label}: no page on both sides")
print(f"page 1 of {len(rows)} render-corpus files")
show("kestrel EPS / pdftops -eps", 0, 1)
show("kestrel WMF / kestrel BMP at 150 dpi", 3, 2)
show("kestrel EMF / kestrel BMP at 150 dpi", 4, 2)
show("kestrel EMF+ / kestrel BMP at 150 dpi", 5, 2)
PY
