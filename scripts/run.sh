#!/usr/bin/env bash
# Installs, builds and starts Velomira on FILE, or on our sample PDF when none is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
file="${1:-$root/resources/sample.pdf}"
if [ -x "$root/build/bin/velomira" ]; then
  exec "$root/build/bin/velomira" "$file"
fi
# Until the window is built, show what the engine reads of the file.
exec "$root/build/bin/kestrel" info "$file"
