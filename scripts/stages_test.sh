#!/usr/bin/env bash
# The test command's last line tells a run that passed from one that failed
# or was stopped by a signal.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fails=0
run_case() {  # name, expected last line's start, body run after the stages are set up
  local out
  out="$(bash -c "set -euo pipefail; source '$here/scripts/stages.sh'; stage one; $3" 2>&1)"
  local last="${out##*$'\n'}"
  if [[ "$last" != "$2"* ]]; then
    printf 'FAIL %s: last line %q, expected %q...\n' "$1" "$last" "$2"
    fails=1
  fi
}
run_case "passed" "== all passed" "true"
run_case "failed" "== FAILED (exit 3)" "false || exit 3"
run_case "stopped" "== FAILED (exit 143)" 'sleep 5 >/dev/null 2>&1 & kill -TERM $$; wait'
run_case "interrupted" "== FAILED (exit 130)" 'sleep 5 >/dev/null 2>&1 & kill -INT $$; wait'
# A stopped run ends the job it started beside its stages, with the job's own
# children (a build's compilers).
pidfile="$(mktemp)"
run_case "stopped with a job beside it" "== FAILED (exit 143)" \
  "setsid bash -c 'sleep 30 & echo \$! >$pidfile; wait' >/dev/null 2>&1 & background_pid=\$!
   until [ -s $pidfile ]; do sleep 0.05; done; kill -TERM \$\$; wait"
for _ in $(seq 40); do
  if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then break; fi
  sleep 0.05
done
if kill -0 "$(cat "$pidfile")" 2>/dev/null; then
  echo "FAIL stopped with a job beside it: the job's child still runs"
  kill "$(cat "$pidfile")"
  fails=1
fi
rm -f "$pidfile"
exit $fails
