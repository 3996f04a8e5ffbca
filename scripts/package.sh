#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds, and makes the Debian package and the RPM
# of the programs in build/ (build/velomira_VERSION_ARCH.deb and
# build/velomira-VERSION-1.ARCH.rpm); prints their paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
build="${VELOMIRA_BUILD_DIR:-$root/build}"
log=$(cd "$build" && cpack -G 'DEB;RPM')
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$log"
