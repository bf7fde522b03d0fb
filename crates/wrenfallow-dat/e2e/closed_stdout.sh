#!/usr/bin/env bash
# A run whose standard output was closed before it started must fail its
# first report write with "Bad file descriptor" and status 101 — also when a
# log file is set, which must never take over descriptor 1 and receive the
# report in its place.
#
#   closed_stdout.sh PARITY_PROGRAM SAMPLE_ARCHIVE
set -u
PROGRAM=$1
ARCHIVE=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

failures=0
check() {
  local label=$1 expected_status=$2 expected_err=$3 expected_log=$4
  shift 4
  rm -f "$WORK/run.log"
  (exec 1>&-; env -u WRENFALLOW_PORTAL_DAT WRENFALLOW_PORTAL_DAT="$ARCHIVE" "$PROGRAM" "$@" 2>"$WORK/err")
  local status=$?
  local err
  err=$(cat "$WORK/err")
  local log=""
  [[ -e $WORK/run.log ]] && log=$(cat "$WORK/run.log")
  if [[ $status -ne $expected_status || $err != "$expected_err" || $log != "$expected_log" ]]; then
    echo "FAIL $label: status $status (want $expected_status)"
    echo "  stderr: $(printf '%q' "$err")"
    echo "  want:   $(printf '%q' "$expected_err")"
    echo "  log:    $(printf '%q' "$log")"
    failures=$((failures + 1))
  else
    echo "ok   $label"
  fi
}

EBADF='error: io error when listing tests: Os { code: 9, kind: Uncategorized, message: "Bad file descriptor" }'
WARNING='warning: `--logfile` is deprecated'

check "run" 101 "$EBADF" "" --test-threads=1
check "run with a log file" 101 "$WARNING$EBADF" "" --logfile "$WORK/run.log" --test-threads=1
check "listing" 101 "$EBADF" "" --list
check "listing with a log file" 101 "$WARNING$EBADF" "" --list --logfile "$WORK/run.log"

if [[ $failures -ne 0 ]]; then
  echo "$failures failed"
  exit 1
fi
echo "4 passed, 0 failed"
