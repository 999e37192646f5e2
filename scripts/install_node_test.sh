#!/usr/bin/env bash
# The install step takes the pinned Node.js from the npm registry only where
# the machine's own is older than the page's tools need, and the scripts then
# run that one. The registry is played by a fake npm that writes the program.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fails=0
fail() {
  echo "FAIL $*"
  fails=1
}

source "$here/scripts/node_env.sh"
while read -r version expected; do
  if node_is_recent "$version"; then got=recent; else got=old; fi
  [ "$got" = "$expected" ] || fail "node_is_recent '$version': $got, expected $expected"
done <<'CASES'
v18.20.4 old
v20.18.3 old
v20.19.0 recent
v20.20.2 recent
v22.1.0 recent
v3 old
garbage old
CASES
node_is_recent "" && fail "node_is_recent of no version: recent"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A machine whose node prints $1, and an npm that installs the package it is
# asked for as a node printing the pinned version.
machine() {
  rm -rf "$work/bin" "$work/tools" "$work/npm-calls"
  mkdir -p "$work/bin"
  printf '#!/bin/sh\necho %s\n' "$1" >"$work/bin/node"
  cat >"$work/bin/npm" <<NPM
#!/usr/bin/env bash
echo "\$*" >>"$work/npm-calls"
prefix=\$3
package=\${!#}
mkdir -p "\$prefix/node_modules/\${package%@*}/bin"
printf '#!/bin/sh\\necho v%s\\n' "\${package##*@}" >"\$prefix/node_modules/\${package%@*}/bin/node"
chmod +x "\$prefix/node_modules/\${package%@*}/bin/node"
NPM
  chmod +x "$work/bin/node" "$work/bin/npm"
}
install_and_report() {  # prints the node the scripts then run
  PATH="$work/bin:$PATH" ORV_TOOLS="$work/tools" bash "$here/scripts/install-node.sh" >/dev/null || return 1
  PATH="$work/bin:$PATH" ORV_TOOLS="$work/tools" bash -c "here='$here'; source '$here/scripts/node_env.sh'; node --version"
}

machine v18.20.4
got="$(install_and_report)" || fail "install on an old node failed"
[ "$got" = "v$node_pinned" ] || fail "after the install on v18.20.4 the scripts run $got, expected v$node_pinned"
grep -q "install --prefix $work/tools/node .*$node_package@$node_pinned" "$work/npm-calls" 2>/dev/null ||
  fail "the pinned package was not asked of npm: $(cat "$work/npm-calls" 2>/dev/null)"
# A second run finds it in place and asks for nothing.
: >"$work/npm-calls"
install_and_report >/dev/null
[ -s "$work/npm-calls" ] && fail "a second install asked npm again: $(cat "$work/npm-calls")"

machine v20.19.0
got="$(install_and_report)"
[ "$got" = "v20.19.0" ] || fail "on a recent node the scripts run $got, expected the machine's v20.19.0"
[ -e "$work/npm-calls" ] && fail "a recent node still asked npm: $(cat "$work/npm-calls")"
exit $fails
