#!/usr/bin/env bash
# Builds everything and runs every test: native (the window tests under a
# virtual X server), then the page's unit and browser tests, then the native
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh" --all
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
[ "${ORV_SKIP_SANITIZE:-}" = "1" ] && exit 0
# The sanitizer build: the test binary and the program it starts only, at -O1
# for a shorter build. Left out are the window tests (GTK and WebKit are not
# built for the sanitizer), the resident-memory test (the sanitizer's
# allocator keeps freed memory on purpose) and the contract check, which the
# normal build has already run on the same sources, as it has the layer test.
cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" >/dev/null
cmake --build "$here/build-asan" -j "$(nproc)" --target orvandimax_tests
(cd "$here/build-asan" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$(nproc)" --timeout 600 -E '^window_tests$|^ServerMemory\.|^contract_is_current$|^layers$')
