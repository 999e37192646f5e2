#!/usr/bin/env bash
# Builds the page and the program into build/ (Release with debug info).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
if [ -f "$here/web/package.json" ]; then
  (cd "$here/web" && npm run build --silent)
fi
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)"
