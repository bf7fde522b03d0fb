# shellcheck shell=bash
# Shared by the end-to-end scripts: runs the real parity program the way a
# user's shell does, masks the few things that change from run to run, and
# compares outputs byte for byte.
#
# A script sets PARITY_PROGRAM, SAMPLE_ARCHIVE and E2E_MASK (the harness's
# mask filter, built as e2e_mask), calls e2e_start, records
# results with e2e_expect_same / e2e_expect, and ends with e2e_finish.

set -uo pipefail
export LC_ALL=C

e2e_passed=0
e2e_failed=0
E2E_WORK=""
E2E_CORRUPT=""

# What unstable options need: the unlock variable and -Z. (Used by the
# scripts that source this file.)
# shellcheck disable=SC2034
readonly E2E_UNLOCK=WRENFALLOW_TEST_UNSTABLE=1
# shellcheck disable=SC2034
readonly E2E_Z=(-Z unstable-options)

# Makes the scratch directory for the script's outputs (removed when the
# script exits) and, in it, a 10-byte file too short to hold an archive
# header: E2E_CORRUPT is the setting that points the sweep at it.
e2e_start() {
  E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/wrenfallow-e2e.XXXXXX") || exit 1
  trap 'rm -rf "$E2E_WORK"' EXIT
  local what
  for what in "$PARITY_PROGRAM" "$SAMPLE_ARCHIVE" "$E2E_MASK"; do
    if [[ ! -e $what ]]; then
      echo "missing: $what (build the dual_did_mapper_parity, sample_archive and e2e_mask targets)" >&2
      exit 1
    fi
  done
  head -c 10 /dev/zero >"$E2E_WORK/ten_bytes.dat"
  # shellcheck disable=SC2034
  E2E_CORRUPT="WRENFALLOW_PORTAL_DAT=$E2E_WORK/ten_bytes.dat"
}

# Replaces the current shell by the program, with its invocation name fixed
# to dual_did_mapper_parity (the help text shows it) and an environment that
# is the shell's own without any WRENFALLOW_ variable and without TERM,
# TERMINFO and TERMINFO_DIRS (a developer's thread count, capture, backtrace
# or terminal setting must not change what the program prints), plus
# SETTINGS. Call it in a subshell.
#
#   e2e_exec_program [NAME=VALUE...] -- [ARGUMENT...]
e2e_exec_program() {
  local -a settings=()
  while [[ $# -gt 0 && $1 != -- ]]; do
    settings+=("$1")
    shift
  done
  [[ $# -gt 0 ]] && shift
  local name
  for name in $(compgen -e); do
    [[ $name == WRENFALLOW_* ]] && unset "$name"
  done
  unset TERM TERMINFO TERMINFO_DIRS
  local setting
  for setting in "${settings[@]}"; do export "${setting?}"; done
  exec -a dual_did_mapper_parity "$PARITY_PROGRAM" "$@"
}

# Runs the program as e2e_exec_program does, with WRENFALLOW_PORTAL_DAT at
# the sample archive (SETTINGS may name another) and standard input empty.
#
#   e2e_run DEST [NAME=VALUE...] -- [ARGUMENT...]
#
# Writes DEST.out, DEST.err and DEST.status (the exit status, or 128 + the
# signal number when a signal ended the program).
e2e_run() {
  local dest=$1
  shift
  (e2e_exec_program "WRENFALLOW_PORTAL_DAT=$SAMPLE_ARCHIVE" "$@") >"$dest.out" 2>"$dest.err" </dev/null
  echo $? >"$dest.status"
}

# The masks of the end-to-end harness (crates/test-harness/report_masks.hpp
# lists them: times, thread identifiers, the runner's own source lines,
# escape bytes as {ESC}), through its filter program E2E_MASK.
e2e_normalise() {
  "$E2E_MASK"
}

# For parallel runs, where results come in completion order: masks, then
# sorts every run of consecutive per-case lines (the harness's rules).
e2e_sort_case_lines() {
  "$E2E_MASK" --sort-cases
}

e2e_record_pass() {
  e2e_passed=$((e2e_passed + 1))
  echo "ok      $1"
}

e2e_record_failure() {
  e2e_failed=$((e2e_failed + 1))
  echo "FAILED  $1"
}

# Compares two files byte for byte; on a difference shows a unified diff
# (expected first) with escape bytes made visible.
e2e_expect_same() {
  local what=$1 expected=$2 actual=$3
  if cmp -s "$expected" "$actual"; then
    e2e_record_pass "$what"
  else
    e2e_record_failure "$what"
    diff -u --text --label expected --label actual "$expected" "$actual" | sed 's/\x1b/{ESC}/g' | head -n 80
  fi
}

# Records a check given as a command: passes when the command succeeds. What
# the command printed is shown, indented, under a failure.
#   e2e_expect WHAT COMMAND [ARGUMENT...]
e2e_expect() {
  local what=$1 output
  shift
  if output=$("$@" 2>&1); then
    e2e_record_pass "$what"
  else
    e2e_record_failure "$what"
    [[ -n $output ]] && printf '  %s\n' "${output//$'\n'/$'\n  '}"
  fi
  return 0
}

# The closing line, and a failing exit status when anything failed.
e2e_finish() {
  echo
  echo "e2e: $e2e_passed passed, $e2e_failed failed"
  [[ $e2e_failed -eq 0 ]]
  exit $?
}
