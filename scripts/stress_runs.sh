#!/usr/bin/env bash
# Runs the parity program on the sample archive over and over and demands the
# same verdict every time:
#
#  1. RUNS runs, each with a random shuffle seed and 1 to 8 threads: status 0,
#     nothing on standard error, and the same report (the four result lines as
#     a set, the summary line) apart from the seed it names and the elapsed
#     time.
#  2. CLOSED_PIPE_RUNS runs whose standard output is a pipe nobody reads any
#     more (its reader has exited before the program starts), as a run, a
#     json run and a listing in turn: status 101 and exactly
#     "error: io error when listing tests: " + the broken-pipe error's debug
#     text on standard error, every time.
#
#   scripts/stress_runs.sh [RUNS [CLOSED_PIPE_RUNS [PARITY_PROGRAM [SAMPLE_ARCHIVE [E2E_MASK]]]]]
#
# Defaults: 200 runs, 50 closed-pipe runs, the program, sample archive and
# report mask filter of build/release. STRESS_SEED seeds the choice of seeds and thread counts
# (default: the process id); it is printed so a failing series can be
# repeated. Ends with "stress: N passed, N failed" and status 1 on any failure.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RUNS=${1:-200}
CLOSED_PIPE_RUNS=${2:-50}
PARITY_PROGRAM=${3:-$ROOT/build/release/crates/wrenfallow-dat/tests/dual_did_mapper_parity}
SAMPLE_ARCHIVE=${4:-$ROOT/build/release/sample/portal.dat}
E2E_MASK=${5:-$ROOT/build/release/crates/test-harness/e2e_mask}
# shellcheck source-path=SCRIPTDIR source=../crates/wrenfallow-dat/e2e/e2e_lib.sh
source "$ROOT/crates/wrenfallow-dat/e2e/e2e_lib.sh"

e2e_start

STRESS_SEED=${STRESS_SEED:-$$}
RANDOM=$STRESS_SEED
echo "stress: $RUNS runs, $CLOSED_PIPE_RUNS closed-pipe runs, STRESS_SEED=$STRESS_SEED"

readonly BROKEN_PIPE='error: io error when listing tests: Os { code: 32, kind: BrokenPipe, message: "Broken pipe" }'

# A random unsigned 64-bit number, every bit drawn.
random_seed() {
  printf '%u' $(((RANDOM << 49) ^ (RANDOM << 34) ^ (RANDOM << 19) ^ (RANDOM << 4) ^ (RANDOM & 15)))
}

# The report every run must give, with the seed it was given.
expected_report() {
  printf '\nrunning 4 tests (shuffle seed: %s)\n' "$1"
  printf 'test %s ... ok\n' \
    all_retail_dual_did_mappers_parse \
    common::motion_command_names::tests::classify_known_commands \
    common::motion_command_names::tests::lookup_known_commands \
    common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search
  printf '\ntest result: ok. 4 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in {elapsed}s\n\n'
}

# Reports a failed run once, with what is needed to repeat it.
run_failed() {
  local label=$1 detail=$2
  e2e_record_failure "$label"
  echo "$detail"
}

# ---- Same verdict, whatever the order and the thread count ---------------------
shuffled_run() {
  local number=$1 seed=$2 threads=$3
  local label="run $number: --shuffle-seed $seed --test-threads=$threads"
  local dest=$E2E_WORK/run
  e2e_run "$dest" "$E2E_UNLOCK" -- "${E2E_Z[@]}" --shuffle-seed "$seed" --test-threads="$threads"
  expected_report "$seed" >"$dest.expected"
  e2e_normalise <"$dest.out" | e2e_sort_case_lines >"$dest.actual"

  local status
  status=$(<"$dest.status")
  if [[ $status != 0 ]]; then
    run_failed "$label" "  status $status, expected 0; standard error: $(<"$dest.err")"
  elif [[ -s $dest.err ]]; then
    run_failed "$label" "  standard error not empty: $(<"$dest.err")"
  elif ! cmp -s "$dest.expected" "$dest.actual"; then
    run_failed "$label" "$(diff -u --label expected --label actual "$dest.expected" "$dest.actual")"
  else
    e2e_passed=$((e2e_passed + 1))
  fi
}

for ((i = 1; i <= RUNS; i++)); do
  case $i in
    1) seed=0 ;;
    2) seed=18446744073709551615 ;;
    *) seed=$(random_seed) ;;
  esac
  shuffled_run "$i" "$seed" $((1 + RANDOM % 8))
done

# ---- Standard output a pipe whose reader is gone ----------------------------------

# Opens fd CLOSED_PIPE on a pipe whose only reader has exited: a write to it
# fails with EPIPE. A probe write (with SIGPIPE ignored in the probing
# subshell only) shows when the reader is gone.
open_closed_pipe() {
  exec {CLOSED_PIPE}> >(exec true)
  local reader=$! tries=0
  wait "$reader" 2>/dev/null
  while (
    trap '' PIPE
    printf x >&"$CLOSED_PIPE"
  ) 2>/dev/null; do
    ((++tries > 200)) && return 1
    sleep 0.01
  done
}

closed_pipe_run() {
  local number=$1
  shift
  local label="closed-pipe run $number: $*"
  local dest=$E2E_WORK/closed
  if ! open_closed_pipe; then
    run_failed "$label" "  the pipe's reader did not go away"
    return
  fi
  (e2e_exec_program "WRENFALLOW_PORTAL_DAT=$SAMPLE_ARCHIVE" "$E2E_UNLOCK" -- "$@") \
    1>&"$CLOSED_PIPE" 2>"$dest.err" </dev/null
  local status=$?
  exec {CLOSED_PIPE}>&-
  printf '%s\n' "$BROKEN_PIPE" >"$dest.expected"

  if [[ $status != 101 ]]; then
    run_failed "$label" "  status $status, expected 101; standard error: $(<"$dest.err")"
  elif ! cmp -s "$dest.expected" "$dest.err"; then
    run_failed "$label" "$(diff -u --label expected --label actual "$dest.expected" "$dest.err")"
  else
    e2e_passed=$((e2e_passed + 1))
  fi
}

for ((i = 1; i <= CLOSED_PIPE_RUNS; i++)); do
  threads=$((1 + RANDOM % 8))
  case $((i % 3)) in
    1) closed_pipe_run "$i" "${E2E_Z[@]}" --shuffle-seed "$(random_seed)" --test-threads="$threads" ;;
    2) closed_pipe_run "$i" "${E2E_Z[@]}" --format=json --test-threads="$threads" ;;
    0) closed_pipe_run "$i" --list ;;
  esac
done

echo
echo "stress: $e2e_passed passed, $e2e_failed failed"
[[ $e2e_failed -eq 0 ]]
