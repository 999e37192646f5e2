#!/usr/bin/env bash
# Builds everything and runs every test: native, page unit tests, browser tests.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"
# Tests never touch the real home folder.
export HOME="$(mktemp -d)"
export XDG_DATA_HOME="$HOME/.local/share"
(cd "$here/build" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
if [ -f "$here/web/package.json" ]; then
  (cd "$here/web" && npm test --silent)
fi
