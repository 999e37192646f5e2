#!/usr/bin/env bash
# Installs every build, run and test dependency from Debian's and npm's registries.
# Idempotent: packages already present are skipped, npm uses the committed lock file.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

debs=(
  build-essential cmake pkg-config clang-format ccache lld
  libsqlite3-dev sqlite3 nlohmann-json3-dev libcpp-httplib-dev libcurl4-openssl-dev
  libzip-dev libbrotli-dev brotli libargon2-dev libssl-dev libfmt-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libgtest-dev libgmock-dev
  chromium xvfb xauth xdg-utils poppler-utils
)
missing=()
command -v node >/dev/null && command -v npm >/dev/null || debs+=(nodejs npm)
for p in "${debs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's tools want a newer Node.js than some machines' packages hold.
bash "$here/scripts/install-node.sh"
source "$here/scripts/node_env.sh"

if [ -f "$here/web/package.json" ]; then
  cd "$here/web"
  stamp="node_modules/.install-stamp"
  if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
    if [ -f package-lock.json ]; then npm ci --no-audit --no-fund; else npm install --no-audit --no-fund; fi
    touch "$stamp"
  fi
fi
