#!/usr/bin/env bash
# Builds the page and the program into build/ (Release with debug info).
# With --all it also builds the tests and the tools (scripts/test.sh); the
# benchmarks are the target `benchmarks`. Both ways compile with the same
# flags, the project's own warnings as errors among them, so that the tests'
# build after scripts/run.sh reuses every object of the program's build.
# ORV_WERROR=OFF in the environment turns the errors back into warnings (a
# newer compiler's new warning), for that folder's builds alike.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
source "$here/scripts/node_env.sh"
if [ -f "$here/web/package.json" ]; then
  (cd "$here/web" && npm run build --silent)
fi
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DORV_WERROR=${ORV_WERROR:-ON}" >/dev/null
if [ "${1:-}" = "--all" ]; then
  cmake --build "$here/build" -j "$(nproc)"
else
  cmake --build "$here/build" -j "$(nproc)" --target orvandimax
fi
