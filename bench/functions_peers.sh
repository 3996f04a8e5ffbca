#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# PDF function evaluation against a peer. pdftoppm paints a function-based
# (type 1) shading by evaluating its function once per pixel, so a page
# covered by such a shading at 1000 x 1000 pixels costs a million
# evaluations. Its time minus the time of the same page filled plainly gives
# an upper bound of the peer's cost per evaluation (it also converts and
# stores every pixel). mutool samples such shadings on a coarse mesh, so it
# gives no comparable figure. Run by hand:
#   bench/functions_peers.sh [build-dir]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One 720 x 720 pt page; content and extra objects given per file.
write_pdf() {  # out content shading-object-or-empty function-stream-dict function-data
  python3 - "$@" <<'PY'
import sys
out, content, shading, fdict, fdata = sys.argv[1:6]
fdata = fdata.encode('latin-1').decode('unicode_escape').encode('latin-1')
objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 720 720] /Contents 4 0 R /Resources << /Shading << /Sh0 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content.encode() + b"\nendstream",
        (shading or "null").encode(),
        b"<< %s /Length %d >>\nstream\n" % (fdict.encode(), len(fdata)) + fdata + b"\nendstream"]
pdf = bytearray(b"%PDF-1.4\n")
offs = []
for i, o in enumerate(objs):
    offs.append(len(pdf))
    pdf += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
x = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for o in offs:
    pdf += b"%010d 00000 n \n" % o
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(out, "wb").write(pdf)
PY
}

calc='/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]'
prog='{ 2 copy mul 3 1 roll dup 0.5 gt { 1 exch sub } if exch 0.5 mul }'
samp='/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [33 33] /BitsPerSample 8'
samples=$(python3 -c "print(''.join('\\\\x%02x' % ((i * 37) & 255) for i in range(33 * 33 * 3)))")
shade='<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [720 0 0 720 0 0] /Function 6 0 R >>'
write_pdf "$tmp/plain.pdf" "0.5 0.2 0.8 rg 0 0 720 720 re f" "" "$calc" "$prog"
write_pdf "$tmp/calc.pdf" "/Sh0 sh" "$shade" "$calc" "$prog"
write_pdf "$tmp/sampled.pdf" "/Sh0 sh" "$shade" "$samp" "$samples"

best() {  # fastest of three runs, in seconds
  local b=999 s e t
  for _ in 1 2 3; do
    s=$(date +%s.%N); "$@" > /dev/null 2>&1 || true; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l); b=$(echo "if ($t < $b) $t else $b" | bc -l)
  done
  echo "$b"
}
ours=$("$build/bin/bench_functions" --benchmark_format=csv 2>/dev/null | awk -F, '/BM_/ {print $1, $NF}')
echo "velomira (evaluations per second):"
echo "$ours" | sed 's/^/  /'
base=$(best pdftoppm -r 100 -png "$tmp/plain.pdf" "$tmp/out")
for kind in calc sampled; do
  t=$(best pdftoppm -r 100 -png "$tmp/$kind.pdf" "$tmp/out")
  printf "pdftoppm %-8s page %.3f s, plain page %.3f s: at most %.2fM evaluations/s\n" \
    "$kind" "$t" "$base" "$(echo "1 / ($t - $base)" | bc -l)"
done
