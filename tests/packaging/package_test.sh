#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian package made from this build, as a user gets it: its files and
# control fields, the desktop entry, the AppStream metadata and lintian on
# it, and its programs run from where it is unpacked, drawing the sample page
# they carry as the build draws it.
#
# package_test.sh BUILD-FOLDER SOURCE-FOLDER SCRATCH-FOLDER VERSION
set -euo pipefail
build=$1 source=$2 scratch=$3 version=$4
fail() {
  echo "package test: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli file; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
rm -rf "$scratch"
mkdir -p "$scratch"

# Made as scripts/package.sh makes it, into the scratch folder.
if ! (cd "$scratch" && cpack -G DEB -B "$scratch" --config "$build/CPackConfig.cmake") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack failed"
fi
deb="$scratch/velomira_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "cpack made no $deb"

# Its files: both programs, the sample, the menu entry with its icons, the
# metainfo, both manual pages and the documents Debian asks for.
expected="usr/bin/kestrel
usr/bin/velomira
usr/share/applications/com.tesselby.velomira.desktop
usr/share/doc/velomira/changelog.gz
usr/share/doc/velomira/copyright
usr/share/icons/hicolor/128x128/apps/com.tesselby.velomira.png
usr/share/icons/hicolor/16x16/apps/com.tesselby.velomira.png
usr/share/icons/hicolor/24x24/apps/com.tesselby.velomira.png
usr/share/icons/hicolor/256x256/apps/com.tesselby.velomira.png
usr/share/icons/hicolor/32x32/apps/com.tesselby.velomira.png
usr/share/icons/hicolor/48x48/apps/com.tesselby.velomira.png
usr/share/icons/hicolor/64x64/apps/com.tesselby.velomira.png
usr/share/icons/hicolor/scalable/apps/com.tesselby.velomira.svg
usr/share/lintian/overrides/velomira
usr/share/man/man1/kestrel.1.gz
usr/share/man/man1/velomira.1.gz
usr/share/metainfo/com.tesselby.velomira.metainfo.xml
usr/share/velomira/sample.pdf"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort)
if [ "$files" != "$(LC_ALL=C sort <<<"$expected")" ]; then
  diff <(LC_ALL=C sort <<<"$expected") <(echo "$files") >&2 || true
  fail "the package's files are not the expected ones (< expected, > in the package)"
fi

# Its control fields. Depends holds the libraries the programs link
# (dpkg-shlibdeps) and those they load when a feature is first used, and no
# other PDF software: the engine is ours.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velomira ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Section)" = graphics ] || fail "Section is $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is $(field Maintainer)"
depends=" $(field Depends | tr -d ',') "
for needed in libc6 libqt6widgets6 libqt6printsupport6 libtiff6 libopenjp2-7 liblcms2-2 libssl3 libcups2 xdg-utils \
  fonts-liberation2 fonts-urw-base35; do
  [[ "$depends" == *" $needed "* ]] || fail "Depends lacks $needed: $(field Depends)"
done
recommends=" $(field Recommends | tr -d ',') "
for wanted in qt6-wayland libtesseract5 tesseract-ocr-eng; do
  [[ "$recommends" == *" $wanted "* ]] || fail "Recommends lacks $wanted: $(field Recommends)"
done
for peer in poppler mupdf qpdf ghostscript; do
  [[ "$depends" != *"$peer"* ]] || fail "Depends names $peer: $(field Depends)"
done
# Nothing runs at installation or removal and nothing is a configuration
# file: removing the package removes every file it brought.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||; /^$/d' | LC_ALL=C sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] || fail "the control archive holds $control"

if ! lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1; then
  cat "$scratch/lintian.log" >&2
  fail "lintian finds errors or warnings"
fi

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"
entry="$share/applications/com.tesselby.velomira.desktop"
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'MimeType=application/pdf;' "$entry" || fail "the desktop entry does not open PDF files"
grep -qx 'Exec=velomira %f' "$entry" || fail "the desktop entry does not start velomira with a file"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon for Icon=$icon"
for size in 16 24 32 48 64 128 256; do
  file "$share/icons/hicolor/${size}x${size}/apps/$icon.png" | grep -q "PNG image data, $size x $size," ||
    fail "the ${size}x${size} icon is not a picture of that size"
done
if ! appstreamcli validate --no-net "$share/metainfo/com.tesselby.velomira.metainfo.xml" >"$scratch/appstream.log" 2>&1; then
  cat "$scratch/appstream.log" >&2
  fail "appstreamcli refuses the metainfo"
fi
for program in kestrel velomira; do
  zcat "$share/man/man1/$program.1.gz" | grep -q "^\.TH ${program^^} \"1\"" || fail "$program.1.gz is no manual page of $program"
  [ "$("$root/usr/bin/$program" --version | head -n 1)" = "$program (Velomira) $version" ] ||
    fail "the unpacked $program answers --version with: $("$root/usr/bin/$program" --version 2>&1)"
  "$root/usr/bin/$program" --help | grep -q "^Usage: $program" || fail "the unpacked $program gives no usage for --help"
done

# The unpacked kestrel draws the sample it carries as the build's kestrel
# draws the sample in the source tree: the same pixels, and text on it.
"$root/usr/bin/kestrel" render "$share/velomira/sample.pdf" --page 1 --dpi 72 --out "$scratch/unpacked.bmp" ||
  fail "the unpacked kestrel cannot draw its sample"
"$build/bin/kestrel" render "$source/resources/sample.pdf" --page 1 --dpi 72 --out "$scratch/built.bmp"
cmp -s "$scratch/unpacked.bmp" "$scratch/built.bmp" || fail "the unpacked kestrel draws the sample differently"
"$root/usr/bin/kestrel" text "$share/velomira/sample.pdf" --page 1 | grep -q "A sample page" ||
  fail "the unpacked kestrel reads no text from its sample"
echo "package test: $deb is sound"
