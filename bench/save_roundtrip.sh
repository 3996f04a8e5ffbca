#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Corpus round trip of `kestrel save`: every corpus file kestrel opens is saved,
# and the copy is checked against the input: `qpdf --check` (the copy must pass
# wherever the input does), kestrel's and qpdf's page counts, page 1 drawn by
# kestrel at 36 dpi (byte for byte the same picture), and page 1 drawn by
# pdftoppm at 36 dpi (agreeing by the project's tolerance rule, page_agreement).
# Each command gets 60 processor seconds (ulimit -t) and a clock backstop, so a
# busy machine gives the same verdict. Prints one line per failure and the
# counts; ROUNDTRIP_RESULTS=FILE keeps the raw line of every file. Run by hand:
#   nice bench/save_roundtrip.sh [build-dir] [jobs]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
jobs="${2:-3}"
corpus="${VELOMIRA_CORPUS:-$root/../shared/corpus}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export KESTREL="$build/bin/kestrel" AGREEMENT="$build/bin/page_agreement" CORPUS="$corpus" TMPROOT="$tmp"
[ -x "$AGREEMENT" ] || AGREEMENT="$build/tests/page_agreement"

# A command under the per-file limits.
lim() { ( ulimit -t 60; timeout 600 "$@" ); }
export -f lim

# One file: prints "open save qin qout kin kout qpin qpout same share path".
one() {
  local path=$1 password=$2 f="$CORPUS/$1" d pw=() qpw=() ppw=()
  d=$(mktemp -d "$TMPROOT/f.XXXXXX")
  if [ "$password" != "-" ] && [ "$password" != "(empty)" ]; then
    pw=(--password "$password"); qpw=(--password="$password"); ppw=(-upw "$password")
  fi
  local kin kout qin qout qpin qpout same=0 share=-
  kin=$(lim "$KESTREL" pages "$f" "${pw[@]}" 2>/dev/null) || { echo "0 - - - - - - - - - $path"; rm -rf "$d"; return; }
  if ! lim "$KESTREL" save "$f" --out "$d/out.pdf" "${pw[@]}" >/dev/null 2>&1; then
    echo "1 0 - - $kin - - - - - $path"; rm -rf "$d"; return
  fi
  lim qpdf --check "${qpw[@]}" "$f" >/dev/null 2>&1; qin=$?
  lim qpdf --check "${qpw[@]}" "$d/out.pdf" >/dev/null 2>&1; qout=$?
  kout=$(lim "$KESTREL" pages "$d/out.pdf" "${pw[@]}" 2>/dev/null) || kout=-
  # qpdf counts pages with warnings too (exit 3).
  qpin=$(lim qpdf --show-npages "${qpw[@]}" "$f" 2>/dev/null); [[ "$qpin" =~ ^[0-9]+$ ]] || qpin=-
  qpout=$(lim qpdf --show-npages "${qpw[@]}" "$d/out.pdf" 2>/dev/null); [[ "$qpout" =~ ^[0-9]+$ ]] || qpout=-
  lim "$KESTREL" render "$f" --page 1 --dpi 36 --out "$d/a.bmp" "${pw[@]}" >/dev/null 2>&1
  lim "$KESTREL" render "$d/out.pdf" --page 1 --dpi 36 --out "$d/b.bmp" "${pw[@]}" >/dev/null 2>&1
  if [ -s "$d/a.bmp" ] && cmp -s "$d/a.bmp" "$d/b.bmp"; then same=1; elif [ ! -s "$d/a.bmp" ] && [ ! -s "$d/b.bmp" ]; then same=1; fi
  lim pdftoppm "${ppw[@]}" -r 36 -f 1 -l 1 -singlefile "$f" "$d/p" >/dev/null 2>&1
  lim pdftoppm "${ppw[@]}" -r 36 -f 1 -l 1 -singlefile "$d/out.pdf" "$d/q" >/dev/null 2>&1
  local pin qout_img
  pin=$(ls "$d"/p.p?m 2>/dev/null | head -n 1); qout_img=$(ls "$d"/q.p?m 2>/dev/null | head -n 1)
  if [ -n "$pin" ] && [ -n "$qout_img" ]; then share=$("$AGREEMENT" "$qout_img" "$pin" 2>/dev/null | awk '{print $1}'); fi
  [ -z "$pin" ] && share=none
  echo "1 1 $qin $qout $kin $kout $qpin $qpout $same $share $path"
  rm -rf "$d"
}
export -f one

grep -v '^#' "$corpus/reference.tsv" | awk -F'\t' '$4 != "(unknown)" {print $1 "\t" $4}' |
  xargs -d '\n' -P "$jobs" -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r p w <<< "$1"; one "$p" "$w"' _ {} > "$tmp/results"
[ -n "${ROUNDTRIP_RESULTS:-}" ] && cp "$tmp/results" "$ROUNDTRIP_RESULTS"

awk '
  { files++ }
  $1 == 0 { unopened++; next }
  $2 == 0 { nosave++; print "not saved: " $NF; next }
  {
    saved++
    if ($3 == 0) { qin_ok++; if ($4 == 0) qout_ok++; else print "qpdf --check fails on the copy (input passes, exit " $4 "): " $NF }
    else if ($4 == 0) q_better++
    if ($5 == $6) kpages++; else print "kestrel page count " $5 " -> " $6 ": " $NF
    if ($7 == $8) qpages++; else print "qpdf page count " $7 " -> " $8 ": " $NF
    if ($9 == 1) same++; else print "page 1 drawn differently by kestrel: " $NF
    if ($10 == "none" || $10 == "-") noppm++
    else if ($10 + 0 >= 0.98) agree++; else print "pdftoppm page 1 agreement " $10 ": " $NF
  }
  END {
    printf "files %d, opened %d, saved %d, not saved %d\n", files, files - unopened, saved, nosave
    printf "qpdf --check: input passes %d, copy passes too %d; input fails but copy passes %d\n", qin_ok, qout_ok, q_better
    printf "page counts kept: kestrel %d/%d, qpdf %d/%d\n", kpages, saved, qpages, saved
    printf "page 1 identical in kestrel: %d/%d\n", same, saved
    printf "pdftoppm page 1 agreement >= 98%%: %d/%d (%d not drawn by pdftoppm)\n", agree, saved - noppm, noppm
  }' "$tmp/results"
