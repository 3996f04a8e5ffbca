# SPDX-License-Identifier: Apache-2.0
# Shared set-up of the shell benchmarks; sourced, not run. Callers set
# `set -euo pipefail` themselves and pass their own "$@":
#   source "$(dirname "$0")/common.sh" "$@"
# gives root, build (first argument or build/), corpus (VELOMIRA_CORPUS or
# ../shared/corpus), pdf (second argument or the GeoTopo book), kestrel, and a
# scratch folder tmp removed on exit.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${1:-$root/build}"
corpus="${VELOMIRA_CORPUS:-$root/../shared/corpus}"
pdf="${2:-$corpus/documents/009-pdflatex-geotopo__GeoTopo-komprimiert.pdf}"
kestrel="$build/bin/kestrel"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# make_book PDF PAGES OUT: whole copies of PDF, then the first pages of one
# more, joined by qpdf into a book of PAGES pages.
make_book() {
  local src=$1 want=$2 out=$3 have rest copies=()
  have=$(pdfinfo "$src" | awk '/^Pages:/ {print $2}')
  for _ in $(seq 1 $((want / have))); do copies+=("$src"); done
  rest=$((want % have))
  if [ "$rest" -gt 0 ]; then copies+=("$src" "1-$rest"); fi
  qpdf --empty --pages "${copies[@]}" -- "$out"
}
