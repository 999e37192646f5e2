#!/usr/bin/env bash
# Builds everything and runs every test: native (the window tests under a
# virtual X server), then the page's unit and browser tests.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"
# Tests never touch the real home folder.
test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$here/test-artifacts"
(cd "$here/build" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
if [ -f "$here/web/package.json" ]; then
  (cd "$here/web" && npm test --silent)
fi
