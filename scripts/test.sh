#!/usr/bin/env bash
# Builds everything and runs every test: native (the window tests under a
# virtual X server), then the page's unit and browser tests, then the native
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer. The
# sanitizer's build and the benchmarks' build (they are not run) go on beside
# the browser tests. Each stage prints a heading and, when it ends, its time.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

# The sanitizer build: the test binary and the program it starts only, with
# the normal build's flags (and so its cached objects) everywhere but in the
# instrumented folders (CMakeLists.txt, ORV_SANITIZED_PATHS). Then the
# benchmarks (run by hand, bench/; built so that they keep compiling). No
# test before the sanitizer's waits for these builds.
if [ "${1:-}" = "--later-builds" ]; then
  if [ "${ORV_SKIP_SANITIZE:-}" != "1" ]; then
    cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WERROR=ON -DORV_SANITIZE=ON >/dev/null
    cmake --build "$here/build-asan" -j "$jobs" --target orvandimax_tests
  fi
  cmake --build "$here/build" -j "$jobs" --target benchmarks
  exit 0
fi

source "$here/scripts/stages.sh"

stage "native build"
bash "$here/scripts/build.sh" --all
# The Node.js the build's install step chose, where it put one of its own.
source "$here/scripts/node_env.sh"

# The compiler cache stays where it is: the tests below get a home folder of
# their own, the builds after them must not start a cache in it.
if [ -z "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null; then
  CCACHE_DIR="$(ccache -k cache_dir)"
  export CCACHE_DIR
fi
# Tests never touch the real home folder.
test_home="$(mktemp -d)"
export HOME="$test_home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$here/test-artifacts"

stage "native tests"
(cd "$here/build" && ctest --output-on-failure -j "$jobs" --timeout 300)

if [ -f "$here/web/package.json" ]; then
  stage "page unit tests"
  (cd "$here/web" && npm run --silent test:unit)
  # The browser tests leave part of the machine idle while they wait for the
  # page; the later builds take that part, at the lowest priority, beside
  # them, instead of stages of their own after them.
  stage "page browser tests (the sanitizer's and the benchmarks' builds beside them)"
  builds_log="$test_home/later-builds.log"
  # a session of its own, so that a stopped run ends the whole build with it
  setsid nice -n 19 bash "$here/scripts/test.sh" --later-builds >"$builds_log" 2>&1 &
  background_pid=$!
  (cd "$here/web" && npm run --silent test:browser)
  stage "the rest of the sanitizer's and the benchmarks' builds"
  if ! wait "$background_pid"; then
    background_pid=""
    cat "$builds_log"
    exit 1
  fi
  background_pid=""
  grep -E 'warning|Built target (orvandimax_tests|benchmarks)' "$builds_log" || true
else
  stage "the sanitizer's and the benchmarks' builds"
  bash "$here/scripts/test.sh" --later-builds
fi

if [ "${ORV_SKIP_SANITIZE:-}" != "1" ]; then
  # Left out of the sanitizer's run are the window tests (GTK and WebKit are
  # not built for the sanitizer), the resident-memory test (the sanitizer's
  # allocator keeps freed memory on purpose) and the contract check, which the
  # normal build has already run on the same sources, as it has the layer test.
  stage "sanitizer tests"
  (cd "$here/build-asan" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs" --timeout 600 -E '^window_tests$|^ServerMemory\.|^contract_is_current$|^layers$')
fi
