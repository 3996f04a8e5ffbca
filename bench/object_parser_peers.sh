#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Object parsing against peers on the same ~100 MB of object text: the
# generated objects are written as a PDF of indirect objects, which mutool
# ("show" of every object) and qpdf (JSON of every object) must parse whole.
# Both peers also format their output, so their times are an upper bound of
# their parsing; ours is the parse alone into one store. Run by hand:
#   bench/object_parser_peers.sh [build-dir]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
bench="$build/bin/bench_object_parser"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bench" --write-pdf "$tmp/objects.pdf"
mb=$(du -m "$tmp/objects.pdf" | cut -f1)
seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
ours=$("$bench" --benchmark_filter=BM_ParseObjectSequence --benchmark_format=csv 2>/dev/null |
  awk -F, '/BM_ParseObjectSequence/ {print $3 / 1000}')
echo "file: ${mb} MB"
printf "velomira parse         %8.2f s\n" "$ours"
for peer in "mutool show $tmp/objects.pdf grep" "qpdf --json=1 --json-key=objects $tmp/objects.pdf"; do
  if command -v "${peer%% *}" > /dev/null; then
    t=$(seconds $peer)
    printf "%-22s %8.2f s   ratio peer/velomira %.2f\n" "${peer%% *}" "$t" "$(echo "$t / $ours" | bc -l)"
  fi
done
