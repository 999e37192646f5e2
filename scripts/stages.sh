# Stage headings and times for the test command, and its last line: what the
# run came to. Sourced; the caller has `set -e`. A run stopped by a signal is
# a failure, whatever the last command before it returned.
started=$SECONDS
stage_name=""
stage_start=0
stage_end() {
  if [ -n "$stage_name" ]; then printf '== %s: %d s\n' "$stage_name" $((SECONDS - stage_start)); fi
  stage_name=""
}
stage() {
  stage_end
  stage_name="$1"
  stage_start=$SECONDS
  printf '\n== %s\n' "$1"
}
# A job the caller started in the background in a session of its own
# (background_pid) is ended with the run, all its processes.
background_pid=""
finish() {
  local rc=$?
  if [ -n "$background_pid" ]; then
    kill -- "-$background_pid" 2>/dev/null || true
    wait "$background_pid" 2>/dev/null || true
  fi
  stage_end
  if [ -n "${test_home:-}" ]; then rm -rf "$test_home"; fi
  if [ $rc -eq 0 ]; then
    printf '== all passed in %d s\n' $((SECONDS - started))
  else
    printf '== FAILED (exit %d) after %d s\n' $rc $((SECONDS - started))
  fi
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
