#!/usr/bin/env bash
# Builds the page and the program into build/ (Release with debug info).
# With --all it also builds the tests, the tools and the benchmarks, with the
# project's own warnings as errors (what scripts/test.sh and CI use).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
if [ -f "$here/web/package.json" ]; then
  (cd "$here/web" && npm run build --silent)
fi
if [ "${1:-}" = "--all" ]; then
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WERROR=ON >/dev/null
  cmake --build "$here/build" -j "$(nproc)"
else
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$here/build" -j "$(nproc)" --target orvandimax
fi
