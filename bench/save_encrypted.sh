#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Encrypted corpus files through `kestrel save`: every file with a known password
# (reference.tsv) is saved, and the copy must show the same encryption in
# `qpdf --show-encryption`, open in kestrel with the same password and the same
# page count, and give every page the same pdftotext text as the input.
# Each command gets 60 processor seconds (ulimit -t). Prints one line per
# difference and the counts. Run by hand:
#   nice bench/save_encrypted.sh [build-dir]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
corpus="${VELOMIRA_CORPUS:-$root/../shared/corpus}"
kestrel="$build/bin/kestrel"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
lim() { ( ulimit -t 60; timeout 600 "$@" ); }

files=0 saved=0 same_enc=0 reopened=0 text_same=0 pages_total=0 pages_same=0
while IFS=$'\t' read -r path _ _ password; do
  [[ "$path" == \#* ]] && continue
  case "$password" in "-"|"(unknown)"|"") continue ;; esac
  f="$corpus/$path"
  pw=() qpw=() ppw=()
  if [ "$password" != "(empty)" ]; then pw=(--password "$password"); qpw=(--password="$password"); ppw=(-upw "$password"); fi
  files=$((files + 1))
  rm -f "$tmp/out.pdf"
  if ! lim "$kestrel" save "$f" --out "$tmp/out.pdf" "${pw[@]}" >/dev/null 2>&1; then
    echo "not saved: $path"; continue
  fi
  saved=$((saved + 1))
  # qpdf's warnings on damage the copy no longer has are not part of the comparison.
  lim qpdf --show-encryption "${qpw[@]}" "$f" 2>&1 | grep -v -e '^WARNING' -e 'succeeded with warnings' > "$tmp/a.enc"
  lim qpdf --show-encryption "${qpw[@]}" "$tmp/out.pdf" 2>&1 | grep -v -e '^WARNING' -e 'succeeded with warnings' > "$tmp/b.enc"
  if cmp -s "$tmp/a.enc" "$tmp/b.enc" && grep -q "^R = " "$tmp/b.enc"; then same_enc=$((same_enc + 1))
  else echo "encryption shown differently: $path"; diff "$tmp/a.enc" "$tmp/b.enc" | head -6; fi
  kin=$(lim "$kestrel" pages "$f" "${pw[@]}" 2>/dev/null)
  kout=$(lim "$kestrel" pages "$tmp/out.pdf" "${pw[@]}" 2>/dev/null)
  if [ -n "$kout" ] && [ "$kin" = "$kout" ]; then reopened=$((reopened + 1))
  else echo "reopened with page count '$kout' (input '$kin'): $path"; fi
  n=${kin:-0}
  [[ "$n" =~ ^[0-9]+$ ]] || n=0
  all=1
  for ((p = 1; p <= n; p++)); do
    pages_total=$((pages_total + 1))
    lim pdftotext "${ppw[@]}" -f "$p" -l "$p" "$f" "$tmp/a.txt" >/dev/null 2>&1 || : > "$tmp/a.txt"
    lim pdftotext "${ppw[@]}" -f "$p" -l "$p" "$tmp/out.pdf" "$tmp/b.txt" >/dev/null 2>&1 || : > "$tmp/b.txt"
    if cmp -s "$tmp/a.txt" "$tmp/b.txt"; then pages_same=$((pages_same + 1))
    else all=0; echo "pdftotext page $p differs: $path"; fi
  done
  [ "$all" = 1 ] && text_same=$((text_same + 1))
done < "$corpus/reference.tsv"
echo "encrypted files with a known password $files, saved $saved"
echo "qpdf --show-encryption the same: $same_enc/$saved"
echo "reopened with the same password and page count: $reopened/$saved"
echo "pdftotext per page the same: $pages_same/$pages_total pages, every page in $text_same/$saved files"
