#!/usr/bin/env bash
# Renders pages of the corpus at 150 dpi with kestrel, pdftoppm and mutool
# draw in the same run, and reports the median ratios kestrel/pdftoppm and
# kestrel/mutool of the time and of the peak memory, over the pages all three
# rendered. PAGES=first (the default) takes page 1 of every corpus file;
# PAGES=text takes the text-heavy pages: the first five pages of every file
# in documents/. EVERY=n keeps every n-th page of the set (a quicker sample).
# ROWS=file keeps the figures of every page there (seconds and kilobytes of
# kestrel, pdftoppm and mutool, page, file).
# Usage: [PAGES=first|text] [EVERY=n] [ROWS=file] bench/render_peers.sh [CORPUS_DIR] [KESTREL]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-${VELOMIRA_CORPUS:-$root/../shared/corpus}}
kestrel=${2:-$root/build/bin/kestrel}
pages=${PAGES:-first}
every=${EVERY:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "seconds kilobytes" of the command, or "fail fail" when it failed or ran
# over 30 s.
timed() {
  if timeout 30 /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1; then
    cat "$work/time"
  else
    echo fail fail
  fi
}

rows=${ROWS:-$work/rows.txt}
: > "$rows"
list="$work/pages.txt"
if [ "$pages" = text ]; then
  find "$corpus/documents" -name '*.pdf' | sort | while IFS= read -r f; do
    n=$(pdfinfo "$f" 2>/dev/null | awk '/^Pages:/ {print $2}')
    for ((p = 1; p <= ${n:-0} && p <= 5; p++)); do echo "$p $f"; done
  done > "$list"
else
  find "$corpus" -name '*.pdf' | sort | sed 's/^/1 /' > "$list"
fi
awk -v every="$every" 'NR % every == 0' "$list" > "$list.kept"
while read -r n f; do
  k=$(timed "$kestrel" render "$f" --page "$n" --dpi 150 --out "$work/k.png" --format png)
  p=$(timed pdftoppm -r 150 -f "$n" -l "$n" -png "$f" "$work/p")
  m=$(timed mutool draw -q -r 150 -o "$work/m.png" "$f" "$n")
  echo "$k $p $m $n $f" >> "$rows"
done < "$list.kept"

python3 - "$rows" "$pages" <<'PY'
import statistics, sys
rows = [l.split(' ', 7) for l in open(sys.argv[1]) if l.strip()]
# /usr/bin/time counts hundredths: a run reported as 0 took under 5 ms.
ok = [tuple(max(float(v), 0.005) for v in r[:6]) for r in rows if 'fail' not in r[:6]]
print(f"pages ({sys.argv[2]}): {len(rows)}, rendered by all three: {len(ok)}")
if ok:
    print(f"median kestrel/pdftoppm: time {statistics.median(r[0] / r[2] for r in ok):.2f}, "
          f"peak memory {statistics.median(r[1] / r[3] for r in ok):.2f}")
    print(f"median kestrel/mutool:   time {statistics.median(r[0] / r[4] for r in ok):.2f}, "
          f"peak memory {statistics.median(r[1] / r[5] for r in ok):.2f}")
    print(f"median seconds: kestrel {statistics.median(r[0] for r in ok):.3f}, "
          f"pdftoppm {statistics.median(r[2] for r in ok):.3f}, mutool {statistics.median(r[4] for r in ok):.3f}")
PY
