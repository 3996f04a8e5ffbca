#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs, builds and starts Velomira on FILE, or on our sample PDF when none is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
file="${1:-$root/resources/sample.pdf}"
exec "$root/build/bin/velomira" "$file"
