#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages that the build and the tests need.
# Idempotent: when everything is present it does nothing and prints nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang
  zlib1g-dev libjpeg62-turbo-dev libtiff-dev libopenjp2-7-dev
  libcairo2-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  fonts-liberation2 fonts-urw-base35 fonts-dejavu-core fonts-ipafont-mincho fonts-ipafont-gothic fonts-wqy-microhei
  poppler-data libgs10-common python3-fonttools unicode-data
  libxml2-dev libssl-dev liblcms2-dev libcups2-dev libpng-dev libfribidi-dev
  qt6-base-dev qt6-wayland
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils mupdf-tools mupdf qpdf xvfb xdotool xclip xauth imagemagick
  libjpeg-turbo-progs libopenjp2-tools time libimage-exiftool-perl
  libcanberra-dev sound-theme-freedesktop xdg-utils desktop-file-utils libtiff-tools giflib-tools file
  ghostscript emf2svg printemf libwmf-bin librsvg2-bin
  help2man appstream lintian
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-deu tesseract-ocr
  openbox x11-utils weston wl-clipboard libweston-10-dev
  jbig2dec chromium
  cups-daemon cups-client cups-core-drivers locales
  # With their windows (the -nogui builds lack Calc's and Writer's dialogs):
  # the paste test runs Calc on the test's X display; python3-uno drives it.
  libreoffice-writer libreoffice-calc libreoffice-impress libreoffice-draw python3-uno
)

# A locale with a decimal comma, for the tests that check that numbers are
# read and written the same under it as under C (the viewer takes the
# desktop's locale), and that the viewer speaks German under it.
DECIMAL_COMMA_LOCALE=de_DE.UTF-8

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null 2>&1; then sudo "$@"; else
    echo "setup: not root, cannot run: $*" >&2
    return 1
  fi
}

decimal_comma_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE.utf8' && return 0
  echo "setup: generating the locale $DECIMAL_COMMA_LOCALE" >&2
  sudo_if_needed localedef -i de_DE -c -f UTF-8 -A /usr/share/locale/locale.alias "$DECIMAL_COMMA_LOCALE"
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  decimal_comma_locale
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: these packages are missing and we are not root: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/tmp/velomira-apt.log 2>&1; then
  $SUDO apt-get update -q >/tmp/velomira-apt-update.log 2>&1 || true
  if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/tmp/velomira-apt.log 2>&1; then
    tail -n 20 /tmp/velomira-apt.log >&2
    echo "setup: could not install: ${missing[*]}" >&2
    exit 1
  fi
fi
still=()
for p in "${missing[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || still+=("$p")
done
if [ ${#still[@]} -ne 0 ]; then
  echo "setup: still missing after install: ${still[*]}" >&2
  exit 1
fi
decimal_comma_locale
