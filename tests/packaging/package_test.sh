#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian package made from this build, as a user gets it: its files and
# control fields, the desktop entry, the AppStream metadata and lintian on
# it, and its programs run from where it is unpacked, drawing the sample page
# they carry as the build draws it. Then the RPM made from the same
# configuration: the same files with the same bytes, its fields, its
# dependencies by their Fedora names, and rpmlint on it.
#
# package_test.sh BUILD-FOLDER SOURCE-FOLDER SCRATCH-FOLDER VERSION
set -euo pipefail
build=$1 source=$2 scratch=$3 version=$4
fail() {
  echo "package test: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli file rpm rpmbuild rpmlint rpm2cpio cpio readelf; do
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
usr/share/licenses/velomira/LICENSE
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
# The licence is one a distribution can carry, said the same way everywhere,
# and no override hides what lintian thinks of it.
if grep -iE 'licen[cs]e|copyright' "$share/lintian/overrides/velomira" >&2; then
  fail "the package overrides lintian on its licence"
fi
copyright="$share/doc/velomira/copyright"
[ "$(awk '/^Files: \*$/ { ours = 1 } ours && /^License:/ { print $2; exit }' "$copyright")" = Apache-2.0 ] ||
  fail "the copyright file does not give our files the Apache-2.0 licence"
grep -qx 'License: Apache-2.0' "$copyright" || fail "the copyright file lacks the Apache-2.0 licence's paragraph"
cmp -s "$share/licenses/velomira/LICENSE" "$source/LICENSE" || fail "the package's LICENSE is not the source's"
grep -q '^ *Apache License$' "$source/LICENSE" && grep -q '^ *Version 2.0, January 2004$' "$source/LICENSE" ||
  fail "LICENSE is not the text of the Apache License 2.0"
grep -q '<project_license>Apache-2.0</project_license>' "$share/metainfo/com.tesselby.velomira.metainfo.xml" ||
  fail "the metainfo's project_license is not Apache-2.0"
grep -qx 'MimeType=application/pdf;' "$entry" || fail "the desktop entry does not open PDF files"
grep -qx 'Exec=velomira %f' "$entry" || fail "the desktop entry does not start velomira with a file"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon for Icon=$icon"
for size in 16 24 32 48 64 128 256; do
  file "$share/icons/hicolor/${size}x${size}/apps/$icon.png" | grep "PNG image data, $size x $size," >/dev/null ||
    fail "the ${size}x${size} icon is not a picture of that size"
done
if ! appstreamcli validate --no-net --pedantic "$share/metainfo/com.tesselby.velomira.metainfo.xml" >"$scratch/appstream.log" 2>&1; then
  cat "$scratch/appstream.log" >&2
  fail "appstreamcli refuses the metainfo"
fi
# Without a warning or a remark either (it passes them with exit status 0).
if grep -E '^[IWE]: ' "$scratch/appstream.log" >&2; then
  fail "appstreamcli has remarks on the metainfo"
fi
# Each screenshot it names is a picture in the tree of the size it gives.
grep -o '<image type="source" width="[0-9]*" height="[0-9]*">[^<]*' "$share/metainfo/com.tesselby.velomira.metainfo.xml" |
  sed 's/.*width="\([0-9]*\)" height="\([0-9]*\)">\(.*\)/\1 \2 \3/' >"$scratch/screenshots"
[ -s "$scratch/screenshots" ] || fail "the metainfo names no screenshot"
while read -r width height url; do
  [[ "$url" == https://* ]] || fail "the screenshot $url is not at an https address"
  picture="$source/packaging/screenshots/${url##*/}"
  file "$picture" | grep "PNG image data, $width x $height," >/dev/null || fail "$picture is not a $width x $height picture"
done <"$scratch/screenshots"
for program in kestrel velomira; do
  zcat "$share/man/man1/$program.1.gz" | grep "^\.TH ${program^^} \"1\"" >/dev/null || fail "$program.1.gz is no manual page of $program"
  [ "$("$root/usr/bin/$program" --version | head -n 1)" = "$program (Velomira) $version" ] ||
    fail "the unpacked $program answers --version with: $("$root/usr/bin/$program" --version 2>&1)"
  "$root/usr/bin/$program" --help | grep "^Usage: $program" >/dev/null || fail "the unpacked $program gives no usage for --help"
done

# The unpacked kestrel draws the sample it carries as the build's kestrel
# draws the sample in the source tree: the same pixels, and text on it.
"$root/usr/bin/kestrel" render "$share/velomira/sample.pdf" --page 1 --dpi 72 --out "$scratch/unpacked.bmp" ||
  fail "the unpacked kestrel cannot draw its sample"
"$build/bin/kestrel" render "$source/resources/sample.pdf" --page 1 --dpi 72 --out "$scratch/built.bmp"
cmp -s "$scratch/unpacked.bmp" "$scratch/built.bmp" || fail "the unpacked kestrel draws the sample differently"
"$root/usr/bin/kestrel" text "$share/velomira/sample.pdf" --page 1 | grep "A sample page" >/dev/null ||
  fail "the unpacked kestrel reads no text from its sample"

# ---- The RPM ----
if ! (cd "$scratch" && cpack -G RPM -B "$scratch" --config "$build/CPackConfig.cmake") >"$scratch/cpack-rpm.log" 2>&1; then
  cat "$scratch/cpack-rpm.log" >&2
  fail "cpack -G RPM failed"
fi
rpmFile="$scratch/velomira-$version-1.$(uname -m).rpm"
[ -f "$rpmFile" ] || fail "cpack made no $rpmFile"
query() { rpm -qp --nosignature --qf "$1" "$rpmFile"; }

# The same files as the Debian package, with the same bytes, but the
# override of Debian's package checker; no folder of another package.
rpmFiles=$(query '[%{FILEMODES:perms} %{FILENAMES}\n]' | awk '$1 !~ /^d/ { sub(/^\//, "", $2); print $2 }' | LC_ALL=C sort)
debFiles=$(grep -vx 'usr/share/lintian/overrides/velomira' <<<"$files")
if [ "$rpmFiles" != "$debFiles" ]; then
  diff <(echo "$debFiles") <(echo "$rpmFiles") >&2 || true
  fail "the RPM's files are not the Debian package's (< .deb, > .rpm)"
fi
rpmFolders=$(query '[%{FILEMODES:perms} %{FILENAMES}\n]' | awk '$1 ~ /^d/ { print $2 }' | LC_ALL=C sort | tr '\n' ' ')
[ "$rpmFolders" = "/usr/share/doc/velomira /usr/share/licenses/velomira /usr/share/velomira " ] ||
  fail "the RPM owns the folders $rpmFolders"
rpmRoot="$scratch/rpm-root"
mkdir -p "$rpmRoot"
(cd "$rpmRoot" && rpm2cpio "$rpmFile" | cpio -idm --quiet)
diff -r --exclude=lintian "$root" "$rpmRoot" >&2 || fail "the RPM's files differ from the Debian package's"

# Its fields.
[ "$(query '%{NAME} %{VERSION} %{RELEASE}')" = "velomira $version 1" ] || fail "the RPM is $(query '%{NAME} %{VERSION} %{RELEASE}')"
[ "$(query '%{LICENSE}')" = Apache-2.0 ] || fail "the RPM's License is $(query '%{LICENSE}')"
[ "$(query '%{URL}')" = "$(field Homepage)" ] || fail "the RPM's URL is $(query '%{URL}')"
[ "$(query '%{SUMMARY}')" = "$(field Description | head -n 1)" ] || fail "the RPM's Summary is $(query '%{SUMMARY}')"
query '%{DESCRIPTION}' | grep '^The package also holds kestrel' >/dev/null || fail "the RPM's description is $(query '%{DESCRIPTION}')"
query '%{CHANGELOGTEXT}' | grep '^- ' >/dev/null || fail "the RPM has no changelog"

# Its dependencies, by Fedora's names: the package of each library the
# programs link, then what is loaded when first used, and nothing named as
# Debian names it or by a soname of the machine that built it.
requires=" $(query '[%{REQUIRENAME} ]')"
declare -A fedoraPackage=(
  [libc.so.6]=glibc [libm.so.6]=glibc [ld-linux-x86-64.so.2]=glibc [ld-linux-aarch64.so.1]=glibc
  [libstdc++.so.6]=libstdc++ [libgcc_s.so.1]=libgcc [libz.so.1]=zlib
  [libfontconfig.so.1]=fontconfig [libfreetype.so.6]=freetype [libpng16.so.16]=libpng
  [libQt6Core.so.6]=qt6-qtbase [libQt6Gui.so.6]=qt6-qtbase-gui [libQt6Widgets.so.6]=qt6-qtbase-gui
  [libQt6PrintSupport.so.6]=qt6-qtbase-gui [libQt6DBus.so.6]=qt6-qtbase
)
for program in kestrel velomira; do
  for library in $(readelf -d "$rpmRoot/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    needed=${fedoraPackage[$library]:-}
    [ -n "$needed" ] || fail "$program links $library: name its Fedora package here and in the RPM's Requires"
    [[ "$requires" == *" $needed "* ]] || fail "$program links $library but the RPM does not require $needed:$requires"
  done
done
for needed in libtiff openjpeg2 lcms2 libxml2 openssl-libs fribidi harfbuzz cups-libs xdg-utils urw-base35-fonts \
  liberation-sans-fonts; do
  [[ "$requires" == *" $needed "* ]] || fail "the RPM does not require $needed:$requires"
done
[[ "$requires" != *".so"* && "$requires" != *"libqt6"* && "$requires" != *"fonts-"* ]] ||
  fail "the RPM requires names of another distribution:$requires"
recommends=" $(query '[%{RECOMMENDNAME} ]')"
for wanted in qt6-qtwayland qt6-qttranslations tesseract-libs tesseract-langpack-eng; do
  [[ "$recommends" == *" $wanted "* ]] || fail "the RPM does not recommend $wanted:$recommends"
done
suggests=" $(query '[%{SUGGESTNAME} ]')"
for offered in libreoffice-writer gimp inkscape; do
  [[ "$suggests" == *" $offered "* ]] || fail "the RPM does not suggest $offered:$suggests"
done

# rpmlint finds no error; its warnings that come only from building on Debian
# are filtered, each with its reason, in the rpmlintrc; Fedora's settings
# that rpmlint on Debian lacks are in fedora.toml.
if ! rpmlint --config "$source/packaging/rpm/fedora.toml" --rpmlintrc "$source/packaging/rpm/velomira.rpmlintrc" \
  "$rpmFile" >"$scratch/rpmlint.log" 2>&1 ||
  ! grep -q ' 0 errors, 0 warnings' "$scratch/rpmlint.log"; then
  cat "$scratch/rpmlint.log" >&2
  fail "rpmlint finds errors or warnings"
fi
echo "package test: $deb and $rpmFile are sound"
