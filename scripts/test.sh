#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
export VELOMIRA_CORPUS="${VELOMIRA_CORPUS:-$(cd "$root/.." && pwd)/shared/corpus}"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" --timeout 600
