#!/usr/bin/env bash
# The quick check before a commit (and CI's first step). First what needs no
# program: the C++ layout, the page's format, types and lint, and the layer
# tests of both sides (the native one reads include lines; only its own small
# binary is built). Then the page contract against the command table, which
# needs the command table built (on a cold checkout that is most of src/;
# scripts/test.sh reuses it). Fails at the first fault it finds.
# As a pre-commit hook: ln -s ../../scripts/check.sh .git/hooks/pre-commit
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/install-deps.sh >/dev/null
source scripts/node_env.sh
started=$SECONDS
step() { printf 'check: %s (at %d s)\n' "$1" $((SECONDS - started)); }

step "C++ layout"
git ls-files -z '*.cpp' '*.h' | xargs -0 -n 40 -P "$(nproc)" clang-format --dry-run --Werror

if [ -f web/package.json ]; then
  step "page format, types, lint and layers"
  (cd web && npm run --silent check)
fi

step "native layers"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DORV_WERROR=${ORV_WERROR:-ON}" >/dev/null
cmake --build build -j "$(nproc)" --target orv_layers_test >/dev/null
(cd build && ctest --output-on-failure -R '^layers$')

step "command groups and page contract"
cmake --build build -j "$(nproc)" --target orv_gen_contract >/dev/null
(cd build && ctest --output-on-failure -R '^contract_is_current$')
echo "check: passed in $((SECONDS - started)) s"
