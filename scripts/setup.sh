#!/usr/bin/env bash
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
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils mupdf-tools mupdf qpdf xvfb xdotool xclip xauth imagemagick
  libjpeg-turbo-progs libopenjp2-tools time libimage-exiftool-perl
  libcanberra-dev sound-theme-freedesktop xdg-utils desktop-file-utils libtiff-tools giflib-tools file
  ghostscript emf2svg printemf libwmf-bin librsvg2-bin
  help2man appstream lintian
  libtesseract-dev tesseract-ocr-eng tesseract-ocr
  openbox x11-utils weston wl-clipboard libweston-10-dev
  jbig2dec chromium
  cups-daemon cups-client cups-core-drivers
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui libreoffice-draw-nogui
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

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
