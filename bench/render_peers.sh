#!/usr/bin/env bash
# Renders page 1 of every corpus file at 150 dpi with kestrel, pdftoppm and
# mutool draw in the same run, and reports the median time ratios
# kestrel/pdftoppm and kestrel/mutool over the files all three rendered.
# Usage: bench/render_peers.sh [CORPUS_DIR] [KESTREL]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-${VELOMIRA_CORPUS:-$root/../shared/corpus}}
kestrel=${2:-$root/build/bin/kestrel}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# Seconds taken by the command, or "fail" when it failed or ran over 30 s.
timed() {
  local t0 t1
  t0=$(now)
  if timeout 30 "$@" >/dev/null 2>&1; then
    t1=$(now)
    echo "$t1 - $t0" | bc -l
  else
    echo fail
  fi
}

rows="$work/rows.txt"
: > "$rows"
while IFS= read -r -d '' f; do
  k=$(timed "$kestrel" render "$f" --page 1 --dpi 150 --out "$work/k.png" --format png)
  p=$(timed pdftoppm -r 150 -f 1 -l 1 -png "$f" "$work/p")
  m=$(timed mutool draw -q -r 150 -o "$work/m.png" "$f" 1)
  echo "$k $p $m $f" >> "$rows"
done < <(find "$corpus" -name '*.pdf' -print0 | sort -z)

python3 - "$rows" <<'PY'
import statistics, sys
rows = [l.split(' ', 3) for l in open(sys.argv[1]) if l.strip()]
ok = [(float(k), float(p), float(m)) for k, p, m, _ in rows if 'fail' not in (k, p, m)]
print(f"files: {len(rows)}, rendered by all three: {len(ok)}")
if ok:
    print(f"median kestrel/pdftoppm: {statistics.median(k / p for k, p, _ in ok):.2f}")
    print(f"median kestrel/mutool:   {statistics.median(k / m for k, _, m in ok):.2f}")
    print(f"median seconds: kestrel {statistics.median(k for k, _, _ in ok):.3f}, "
          f"pdftoppm {statistics.median(p for _, p, _ in ok):.3f}, mutool {statistics.median(m for _, _, m in ok):.3f}")
PY
