#!/usr/bin/env bash
# Builds the page and the program (not the tests), then starts the program on
# its default database.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"
exec "$here/build/orvandimax" "$@"
