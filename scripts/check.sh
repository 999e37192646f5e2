#!/usr/bin/env bash
# The quick check before a commit (and CI's first step): the C++ layout, the
# page's format, types and lint, the page contract against the command table
# and the layer tests of both sides. Fails at the first fault it finds.
# As a pre-commit hook: ln -s ../../scripts/check.sh .git/hooks/pre-commit
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/install-deps.sh >/dev/null

echo "check: C++ layout"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

if [ -f web/package.json ]; then
  echo "check: page format, types, lint and layers"
  (cd web && npm run --silent check)
fi

echo "check: command groups and page contract"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)" --target orv_layers_test orv_gen_contract >/dev/null
(cd build && ctest --output-on-failure -R '^(layers|contract_is_current)$')
echo "check: passed"
