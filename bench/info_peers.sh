#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Document information against pdfinfo over the corpus in one run: every
# file's `kestrel info` and `pdfinfo` timed one after the other; reports the
# median time and peak memory of each and their ratios (peer / ours), and how
# many information entries agree (dates from pdfinfo -rawdates, completed to
# the 23-character form kestrel prints; both values without the blanks that
# follow the colon), and lists those that differ. A run over a minute is cut
# short (pdfinfo hangs on one corpus file) and counted apart. Run by hand:
#   bench/info_peers.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
corpus="${VELOMIRA_CORPUS:-$root/../shared/corpus}"
kestrel="$build/bin/kestrel"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: > "$tmp/ours"; : > "$tmp/peer"
agree=0 differ=0 cut=0
: > "$tmp/diffs"
while IFS=$'\t' read -r path pages size password; do
  [ "$path" = "# file" ] && continue
  [ "$password" = "-" ] || continue
  f="$corpus/$path"
  kr=0 pr=0
  /usr/bin/time -f "%e %M" -a -o "$tmp/ours" timeout 60 "$kestrel" info "$f" > "$tmp/k.txt" 2>/dev/null || kr=$?
  /usr/bin/time -f "%e %M" -a -o "$tmp/peer" timeout 60 pdfinfo -rawdates "$f" > "$tmp/p.txt" 2>/dev/null || pr=$?
  if [ "$kr" = 124 ] || [ "$pr" = 124 ]; then
    cut=$((cut + 1)); echo "$path: cut short (kestrel $kr, pdfinfo $pr)" >> "$tmp/diffs"; continue
  fi
  for key in Title Subject Keywords Author Creator Producer CreationDate ModDate; do
    p=$(sed -n "s/^$key: *//p" "$tmp/p.txt" | head -n 1)
    [ -n "$p" ] || continue
    k=$(sed -n "s/^$key: *//p" "$tmp/k.txt" | head -n 1)
    if [[ "$key" == *Date ]]; then
      [[ "$p" == D:* ]] || p="D:$p"
      t="0101000000-00'00'"
      [ ${#p} -ge 6 ] && [ ${#p} -le 22 ] && p="$p${t:$((${#p} - 6))}"
    fi
    if [ "$k" = "$p" ]; then
      agree=$((agree + 1))
    else
      differ=$((differ + 1)); printf '%s %s: kestrel [%s] pdfinfo [%s]\n' "$path" "$key" "$k" "$p" >> "$tmp/diffs"
    fi
  done
done < "$corpus/reference.tsv"
median() { grep -v -i command "$1" | awk -v c="$2" '{print $c}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
tk=$(median "$tmp/ours" 1); mk=$(median "$tmp/ours" 2)
tp=$(median "$tmp/peer" 1); mp=$(median "$tmp/peer" 2)
echo "information entries: $agree agree, $differ differ; $cut files cut short after 60 s"
cat "$tmp/diffs"
printf "median seconds: kestrel %.3f  pdfinfo %.3f  ratio pdfinfo/kestrel %.2f\n" "$tk" "$tp" "$(echo "$tp / ($tk + 0.0001)" | bc -l)"
printf "median peak MB: kestrel %.1f  pdfinfo %.1f  ratio pdfinfo/kestrel %.2f\n" "$(echo "$mk / 1024" | bc -l)" \
  "$(echo "$mp / 1024" | bc -l)" "$(echo "$mp / $mk" | bc -l)"
