#!/usr/bin/env bash
# Corpus round trip of `kestrel save`: every corpus file kestrel opens is saved,
# and the copy is checked against the input: `qpdf --check` (the copy must pass
# wherever the input does), kestrel's and qpdf's page counts, page 1 drawn by
# kestrel at 36 dpi (byte for byte the same picture), and page 1 drawn by
# pdftoppm at 36 dpi (agreeing by the project's tolerance rule, page_agreement).
# Prints one line per failure and the counts. Run by hand:
#   bench/save_roundtrip.sh [build-dir] [jobs]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
jobs="${2:-3}"
corpus="${VELOMIRA_CORPUS:-$root/../shared/corpus}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export KESTREL="$build/bin/kestrel" AGREEMENT="$build/bin/page_agreement" CORPUS="$corpus" TMPROOT="$tmp"
[ -x "$AGREEMENT" ] || AGREEMENT="$build/tests/page_agreement"

# One file: prints "open save qin qout kin kout qpin qpout same share path".
one() {
  local path=$1 password=$2 f="$CORPUS/$1" d pw=() qpw=() ppw=()
  d=$(mktemp -d "$TMPROOT/f.XXXXXX")
  if [ "$password" != "-" ] && [ "$password" != "(empty)" ]; then
    pw=(--password "$password"); qpw=(--password="$password"); ppw=(-upw "$password")
  fi
  local kin kout qin qout qpin qpout same=0 share=-
  kin=$(timeout 60 "$KESTREL" pages "$f" "${pw[@]}" 2>/dev/null) || { echo "0 - - - - - - - - - $path"; rm -rf "$d"; return; }
  if ! timeout 60 "$KESTREL" save "$f" --out "$d/out.pdf" "${pw[@]}" >/dev/null 2>&1; then
    echo "1 0 - - $kin - - - - - $path"; rm -rf "$d"; return
  fi
  timeout 60 qpdf --check "${qpw[@]}" "$f" >/dev/null 2>&1; qin=$?
  timeout 60 qpdf --check "${qpw[@]}" "$d/out.pdf" >/dev/null 2>&1; qout=$?
  kout=$(timeout 60 "$KESTREL" pages "$d/out.pdf" "${pw[@]}" 2>/dev/null) || kout=-
  qpin=$(timeout 60 qpdf --show-npages "${qpw[@]}" "$f" 2>/dev/null) || qpin=-
  qpout=$(timeout 60 qpdf --show-npages "${qpw[@]}" "$d/out.pdf" 2>/dev/null) || qpout=-
  timeout 60 "$KESTREL" render "$f" --page 1 --dpi 36 --out "$d/a.bmp" "${pw[@]}" >/dev/null 2>&1
  timeout 60 "$KESTREL" render "$d/out.pdf" --page 1 --dpi 36 --out "$d/b.bmp" "${pw[@]}" >/dev/null 2>&1
  if [ -s "$d/a.bmp" ] && cmp -s "$d/a.bmp" "$d/b.bmp"; then same=1; elif [ ! -s "$d/a.bmp" ] && [ ! -s "$d/b.bmp" ]; then same=1; fi
  timeout 60 pdftoppm "${ppw[@]}" -r 36 -f 1 -l 1 -singlefile "$f" "$d/p" >/dev/null 2>&1
  timeout 60 pdftoppm "${ppw[@]}" -r 36 -f 1 -l 1 -singlefile "$d/out.pdf" "$d/q" >/dev/null 2>&1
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
