#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Renders pages of the corpus at 150 dpi with kestrel, pdftoppm and mutool
# draw in the same run, and reports the median ratios kestrel/pdftoppm and
# kestrel/mutool of the time and of the peak memory, over the pages all three
# rendered. PAGES=first (the default) takes page 1 of every corpus file;
# PAGES=text takes the text-heavy pages: the first five pages of every file
# in documents/; PAGES=ccitt and PAGES=jbig2 take every page of the files
# with fax or JBIG2 images; PAGES=every takes every page of the files named
# in FILES (paths under the corpus, separated by spaces); PAGES=slowest
# takes every page of the ten files whose first page kestrel drew slowest
# (uncompressed, 1e27bca, December 2026), named below so that runs compare.
# EVERY=n keeps every n-th page of the set (a quicker sample). RUNS=n keeps
# the best time of n runs of each program (peak memory of the last). ROWS=1
# prints each page's figures too, ROWS=FILE keeps them in FILE.
# Every page is written twice by each program: as PNG (kestrel --format png,
# pdftoppm -png, mutool .png) and uncompressed (kestrel --format bmp, pdftoppm's
# PPM, mutool's PNM in RGB). On text pages PNG deflate is most of every
# program's time, so the PNG ratio mostly compares zlib; the uncompressed one
# compares the renderers. OUTPUT=png or OUTPUT=raw runs only one of the two.
# CLOCK=cpu times each program by the processor time it spent (user and
# system) instead of the wall clock: on a machine busy with other work the
# wall time of one page can stretch several times over, its processor time
# hardly at all.
# Usage: [PAGES=first|text|ccitt|jbig2|slowest|every [FILES=...]] [EVERY=n] [RUNS=n] [ROWS=1|FILE] [OUTPUT=both|png|raw] [CLOCK=wall|cpu]
#        bench/render_peers.sh [CORPUS_DIR] [KESTREL]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-${VELOMIRA_CORPUS:-$root/../shared/corpus}}
kestrel=${2:-$root/build/bin/kestrel}
pages=${PAGES:-first}
every=${EVERY:-1}
runs=${RUNS:-1}
output=${OUTPUT:-both}
clock=()
[ "${CLOCK:-wall}" = cpu ] && clock=(--cpu)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run_measured (built beside kestrel) times each program from fork to exit
# with the nanosecond clock and reads its peak memory from the kernel; a chain
# of date, timeout and /usr/bin/time added its own ~20 ms to every program.
measure=$(dirname "$kestrel")/run_measured
[ -x "$measure" ] || measure=$root/build/bin/run_measured
if [ ! -x "$measure" ]; then
  echo "run_measured is missing: build the project (scripts/build.sh)" >&2
  exit 1
fi

# "seconds kilobytes" of the command (the best time of RUNS runs), or
# "fail fail" when it failed or ran over 30 s.
timed() {
  local best="" t k line
  for ((r = 0; r < runs; r++)); do
    # Every run writes a new file: kestrel holds the page in memory first
    # when its output name is there already.
    rm -f "$work"/k.* "$work"/p*.p?m "$work"/p*.png "$work"/m.*
    if ! line=$("$measure" "${clock[@]}" 30 "$@"); then
      echo fail fail
      return
    fi
    read -r t k <<< "$line"
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best $k"
}

slowest="render/bug1978317.pdf render/issue12810.pdf render/issue1905.pdf render/issue5567.pdf render/S2.pdf
  render/issue6961.pdf render/bug1703683_page2_reduced.pdf render/issue5549.pdf structure/inline-images.pdf
  render/issue12295.pdf"

# The page count pdfinfo reads, else the corpus reference's (qpdf's).
page_count() {
  local n
  n=$(pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}')
  if [ -z "$n" ] && [ -f "$corpus/reference.tsv" ]; then
    n=$(awk -F'\t' -v p="${1#"$corpus"/}" '$1 == p && $2 ~ /^[0-9]+$/ {print $2}' "$corpus/reference.tsv")
  fi
  echo "${n:-0}"
}

rows="$work/rows.txt"
: > "$rows"
list="$work/pages.txt"
[ "$pages" = slowest ] && pages=every FILES=$slowest
if [ "$pages" = text ]; then
  find "$corpus/documents" -name '*.pdf' | sort | while IFS= read -r f; do
    n=$(page_count "$f")
    for ((p = 1; p <= n && p <= 5; p++)); do echo "$p $f"; done
  done > "$list"
elif [ "$pages" = every ]; then
  for f in ${FILES:-}; do
    case $f in /*) ;; *) f=$corpus/$f ;; esac
    n=$(page_count "$f")
    for ((p = 1; p <= n; p++)); do echo "$p $f"; done
  done > "$list"
elif [ "$pages" = ccitt ] || [ "$pages" = jbig2 ]; then
  filter=$([ "$pages" = ccitt ] && echo /CCITTFaxDecode || echo /JBIG2Decode)
  grep -rla --include="*.pdf" -- "$filter" "$corpus" | sort | while IFS= read -r f; do
    n=$(page_count "$f")
    for ((p = 1; p <= n; p++)); do echo "$p $f"; done
  done > "$list"
else
  find "$corpus" -name '*.pdf' | sort | sed 's/^/1 /' > "$list"
fi
awk -v every="$every" 'NR % every == 0' "$list" > "$list.kept"
skipped="fail fail fail fail fail fail"
while read -r n f; do
  png=$skipped raw=$skipped
  if [ "$output" != raw ]; then
    k=$(timed "$kestrel" render "$f" --page "$n" --dpi 150 --out "$work/k.png" --format png)
    p=$(timed pdftoppm -r 150 -f "$n" -l "$n" -png "$f" "$work/p")
    m=$(timed mutool draw -q -r 150 -o "$work/m.png" "$f" "$n")
    png="$k $p $m"
  fi
  if [ "$output" != png ]; then
    k=$(timed "$kestrel" render "$f" --page "$n" --dpi 150 --out "$work/k.bmp" --format bmp)
    p=$(timed pdftoppm -r 150 -f "$n" -l "$n" "$f" "$work/p")
    m=$(timed mutool draw -q -r 150 -c rgb -o "$work/m.pnm" "$f" "$n")
    raw="$k $p $m"
  fi
  rm -f "$work"/k.* "$work"/p*.p?m "$work"/p*.png "$work"/m.*
  echo "$png $raw $n $f" >> "$rows"
done < "$list.kept"

python3 - "$rows" "$pages" "$corpus" "${ROWS:-0}" "${CLOCK:-wall}" <<'PY'
import os, statistics, sys
rows = [l.rstrip("\n").split(' ', 13) for l in open(sys.argv[1]) if l.strip()]
rowsto = sys.argv[4]
if rowsto not in ("", "0"):
    out = sys.stdout if rowsto == "1" else open(rowsto, "w")
    print("seconds and MB: kestrel, pdftoppm, mutool as PNG, then uncompressed; page, file", file=out)
    for r in rows:
        cells = []
        for i in range(0, 12, 2):
            mb = "fail" if r[i + 1] == "fail" else "%.0f" % (float(r[i + 1]) / 1024)
            cells.append("%s %s" % (r[i], mb))
        print("  ".join(cells), " p%s %s" % (r[12], os.path.relpath(r[13], sys.argv[3])), file=out)
print(f"pages ({sys.argv[2]}): {len(rows)}, timed by {sys.argv[5]} clock")
for name, first in (("PNG", 0), ("uncompressed (BMP/PPM/PNM)", 6)):
    ok = [tuple(float(v) for v in r[first:first + 6]) + (r[12], os.path.relpath(r[13], sys.argv[3]))
          for r in rows if 'fail' not in r[first:first + 6]]
    if not ok:
        continue
    print(f"{name}: rendered by all three: {len(ok)}")
    print(f"  median kestrel/pdftoppm: time {statistics.median(r[0] / r[2] for r in ok):.2f}, "
          f"peak memory {statistics.median(r[1] / r[3] for r in ok):.2f}")
    print(f"  median kestrel/mutool:   time {statistics.median(r[0] / r[4] for r in ok):.2f}, "
          f"peak memory {statistics.median(r[1] / r[5] for r in ok):.2f}")
    print(f"  median seconds: kestrel {statistics.median(r[0] for r in ok):.3f}, "
          f"pdftoppm {statistics.median(r[2] for r in ok):.3f}, mutool {statistics.median(r[4] for r in ok):.3f}")
    ratios = sorted(((r[0] / r[4], r) for r in ok), key=lambda x: x[0])
    p90 = ratios[min(len(ratios) - 1, int(0.9 * len(ratios)))][0]
    above = sum(1 for q, _ in ratios if q > 1.0)
    print(f"  kestrel/mutool time: 90th percentile {p90:.2f}, pages above 1.0x: {above}")
    for q, r in ratios[::-1][:5]:
        print(f"    {q:.2f}x  kestrel {r[0]:.3f} s, mutool {r[4]:.3f} s  p{r[6]} {r[7]}")
    # The bounds every page is held to, over the pages kestrel and mutool both
    # drew (pdftoppm may have failed on them).
    pair = [(float(r[first]), float(r[first + 1]), float(r[first + 4]), float(r[first + 5]), r[12],
             os.path.relpath(r[13], sys.argv[3]))
            for r in rows if 'fail' not in (r[first], r[first + 1], r[first + 4], r[first + 5])]
    slow = [p for p in pair if p[0] > 2 * p[2]]
    heavy = [p for p in pair if p[1] > 2 * p[3] + 32 * 1024]
    print(f"  drawn by kestrel and mutool: {len(pair)}; above 2x mutool's time: {len(slow)}, "
          f"above 2x mutool's peak memory + 32 MB: {len(heavy)}")
    for k, kk, m, mk, n, f in sorted(set(slow + heavy), key=lambda p: -p[0] / max(p[2], 1e-6)):
        print(f"    kestrel {k:.3f} s {kk / 1024:.0f} MB, mutool {m:.3f} s {mk / 1024:.0f} MB  p{n} {f}")
PY
