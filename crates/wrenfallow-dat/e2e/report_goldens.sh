#!/usr/bin/env bash
# The parity program's report surface as a user sees it: for each command
# line below, the real program's standard output, standard error, log file
# and exit status, compared byte for byte with the goldens in golden/ after
# the masks of e2e_normalise (elapsed and case times, thread identifiers,
# the runner's own source lines, escape bytes shown as {ESC}).
#
#   report_goldens.sh PARITY_PROGRAM SAMPLE_ARCHIVE SAMPLE_SUMMARY_TOOL
#
# Golden placeholders, filled in before comparing:
#   @SUMMARY@          the sweep's summary line for the sample archive, as the
#                      generator's record list gives it (SAMPLE_SUMMARY_TOOL)
#   @OPEN_FAILURE_AT@  line:column of the sweep's failed open, read from the
#                      sweep's source (GCC records a call at its opening
#                      parenthesis), so the report's position is checked
#                      exactly without the golden breaking on every edit
#                      above that line

PARITY_PROGRAM=$1
SAMPLE_ARCHIVE=$2
SAMPLE_SUMMARY_TOOL=$3
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOURCE_ROOT=$(cd "$E2E_DIR/../../.." && pwd)
GOLDEN_DIR=$E2E_DIR/golden
# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$E2E_DIR/e2e_lib.sh"

e2e_start

SUMMARY=$("$SAMPLE_SUMMARY_TOOL") || exit 1

open_failure_position() {
  local source=$SOURCE_ROOT/crates/wrenfallow-dat/tests/dual_did_mapper_parity.cpp
  local callee=case_runner::fail
  local call="$callee(\"open portal.dat: \""
  if [[ $(grep -cF "$call" "$source") -ne 1 ]]; then
    echo "expected exactly one line with $call in $source" >&2
    return 1
  fi
  local found
  found=$(grep -nF "$call" "$source")
  local line=${found%%:*}
  local text=${found#*:}
  local before_call=${text%%"$callee("*}
  echo "$line:$((${#before_call} + ${#callee} + 1))"
}
OPEN_FAILURE_AT=$(open_failure_position) || exit 1

CORRUPT=$E2E_CORRUPT
UNLOCK=$E2E_UNLOCK
Z=("${E2E_Z[@]}")
LOG=$E2E_WORK/run.log

fill_placeholders() {
  sed -e "s|@SUMMARY@|$SUMMARY|g" -e "s|@OPEN_FAILURE_AT@|$OPEN_FAILURE_AT|g" "$1"
}

# What a reader of the test log needs to repeat a case by hand.
describe() {
  local text="$*"
  text=${text//"$E2E_WORK"/{work\}}
  text=${text//"$SAMPLE_ARCHIVE"/{sample archive\}}
  echo "$text"
}

# Compares one output stream of the case with its golden: golden/STEM.SUFFIX,
# or empty when that file does not exist and the stream is not standard
# output (every case has a standard output golden, empty or not).
compare_stream() {
  local label=$1 stem=$2 suffix=$3 order=$4 actual=$5
  local golden=$GOLDEN_DIR/$stem.$suffix
  local expected=$E2E_WORK/expected.$suffix normalised=$E2E_WORK/actual.$suffix
  if [[ -e $golden ]]; then
    fill_placeholders "$golden" >"$expected"
  elif [[ $suffix == out ]]; then
    e2e_record_failure "$label: no golden $golden"
    return
  else
    : >"$expected"
  fi
  e2e_normalise <"$actual" >"$normalised"
  if [[ $order == set ]]; then
    e2e_sort_case_lines <"$expected" >"$expected.sorted" && mv "$expected.sorted" "$expected"
    e2e_sort_case_lines <"$normalised" >"$normalised.sorted" && mv "$normalised.sorted" "$normalised"
  fi
  e2e_expect_same "$label: $suffix" "$expected" "$normalised"
}

# One command line against its goldens.
#
#   golden STEM STATUS ORDER [NAME=VALUE...] -- [ARGUMENT...]
#
# ORDER is "exact" (sequential runs, listings) or "set" (parallel runs: the
# per-case lines are compared as a set, see e2e_sort_case_lines). The log
# file, when golden/STEM.log exists, is the one at $LOG, which holds stale
# text before every case: the program must replace it.
golden() {
  local stem=$1 status=$2 order=$3
  shift 3
  local label
  label="$stem [$(describe "$@")]"
  local dest=$E2E_WORK/case
  printf 'stale text the run must replace\n' >"$LOG"
  e2e_run "$dest" "$@"

  local actual_status
  actual_status=$(<"$dest.status")
  if [[ $actual_status == "$status" ]]; then
    e2e_record_pass "$label: status $status"
  else
    e2e_record_failure "$label: status $actual_status, expected $status"
  fi
  compare_stream "$label" "$stem" out "$order" "$dest.out"
  compare_stream "$label" "$stem" err exact "$dest.err"
  if [[ -e $GOLDEN_DIR/$stem.log ]]; then
    compare_stream "$label" "$stem" log "$order" "$LOG"
  fi
}

# A command line the runner rejects: exactly "error: MESSAGE" and a line feed
# on standard error, nothing on standard output, status 101.
#
#   rejected MESSAGE [NAME=VALUE...] -- [ARGUMENT...]
rejected() {
  local message=$1
  shift
  local label
  label="rejected [$(describe "$@")]"
  local dest=$E2E_WORK/case
  e2e_run "$dest" "$@"
  printf 'error: %s\n' "$message" >"$E2E_WORK/expected.err"
  printf '101\n' >"$E2E_WORK/expected.status"
  e2e_expect_same "$label: status" "$E2E_WORK/expected.status" "$dest.status"
  e2e_expect_same "$label: err" "$E2E_WORK/expected.err" "$dest.err"
  e2e_expect_same "$label: out" /dev/null "$dest.out"
}

# ---- All four cases passing -------------------------------------------------
golden pretty_parallel 0 set --
golden pretty_sequential 0 exact -- --test-threads=1
golden pretty_sequential 0 exact -- --bench --test --test-threads=1
golden terse_parallel 0 exact -- -q --test-threads=4
golden terse_sequential 0 exact -- --format=terse --test-threads=1
golden json_parallel 0 set "$UNLOCK" -- "${Z[@]}" --format=json --test-threads=4
golden json_sequential 0 exact "$UNLOCK" -- "${Z[@]}" --format=json --test-threads=1
golden junit_parallel 0 set "$UNLOCK" -- "${Z[@]}" --format=junit --test-threads=4
golden junit_sequential 0 exact "$UNLOCK" -- "${Z[@]}" --format=junit --test-threads=1

# ---- Captured output of passing cases shown ---------------------------------
golden pretty_show_output 0 exact -- --show-output --test-threads=1
golden pretty_show_output_parallel 0 set -- --show-output --test-threads=4
golden terse_show_output 0 exact -- --show-output --format=terse --test-threads=1
golden json_show_output 0 exact "$UNLOCK" -- "${Z[@]}" --show-output --format=json --test-threads=1
golden junit_show_output 0 exact "$UNLOCK" -- "${Z[@]}" --show-output --format=junit --test-threads=1

# ---- Capture off: the case's own line lands inside its result line ----------
golden pretty_no_capture 0 exact -- --no-capture --test-threads=1
golden pretty_no_capture 0 exact -- --nocapture --test-threads=1
golden pretty_no_capture 0 exact WRENFALLOW_TEST_NOCAPTURE=1 -- --test-threads=1
golden pretty_sequential 0 exact WRENFALLOW_TEST_NOCAPTURE=0 -- --test-threads=1

# ---- The sweep failing on an archive it cannot open -------------------------
golden pretty_failing_sequential 101 exact "$CORRUPT" -- --test-threads=1
golden pretty_failing_parallel 101 set "$CORRUPT" -- --test-threads=4
golden terse_failing_sequential 101 exact "$CORRUPT" -- -q --test-threads=1
golden json_failing_sequential 101 exact "$CORRUPT" "$UNLOCK" -- "${Z[@]}" --format=json --test-threads=1
golden junit_failing_sequential 101 exact "$CORRUPT" "$UNLOCK" -- "${Z[@]}" --format=junit --test-threads=1
# Capture off: the failure report goes to standard error.
golden pretty_failing_no_capture 101 exact "$CORRUPT" -- --no-capture --test-threads=1
golden pretty_failing_sequential 101 exact "$CORRUPT" WRENFALLOW_BACKTRACE=0 -- --test-threads=1

# ---- Runs that select nothing -----------------------------------------------
golden pretty_selects_nothing 0 exact -- --exact lookup_known_commands
golden pretty_selects_nothing 0 exact -- --ignored
golden terse_selects_nothing 0 exact -- -q no_such_case
golden json_selects_nothing 0 exact "$UNLOCK" -- "${Z[@]}" --format=json --skip ""
golden junit_selects_nothing 0 exact "$UNLOCK" -- "${Z[@]}" --format=junit --skip motion --skip all_retail

# ---- --bench alone: every case reported ignored, none run -------------------
golden pretty_bench 0 set -- --bench
golden terse_bench 0 exact -- -q --bench
golden json_bench 0 exact "$UNLOCK" -- "${Z[@]}" --format=json --bench --test-threads=1
golden junit_bench 0 exact "$UNLOCK" -- "${Z[@]}" --format=junit --bench

# ---- Listings ------------------------------------------------------------------
golden list_pretty 0 exact -- --list
golden list_pretty 0 exact WRENFALLOW_TEST_THREADS=abc -- --list
golden list_pretty 0 exact "$UNLOCK" -- "${Z[@]}" --list --format=junit
golden list_pretty_filtered 0 exact -- --list motion --skip lookup
golden list_pretty_filtered 0 exact "$UNLOCK" -- "${Z[@]}" --list --format=junit motion --skip lookup
golden list_pretty_nothing 0 exact -- --list --exact lookup_known_commands
golden list_terse 0 exact -- --list -q
golden list_terse_filtered 0 exact -- --list --format=terse motion --skip lookup
golden list_terse_nothing 0 exact -- --list -q no_such_case
golden list_json 0 exact "$UNLOCK" -- "${Z[@]}" --list --format=json
golden list_json_filtered 0 exact "$UNLOCK" -- "${Z[@]}" --list --format=json motion --skip lookup
golden list_json_nothing 0 exact "$UNLOCK" -- "${Z[@]}" --list --format=json --exact lookup_known_commands

# ---- Time options --------------------------------------------------------------
golden pretty_report_time 0 exact "$UNLOCK" -- "${Z[@]}" --report-time --test-threads=1
golden terse_sequential 0 exact "$UNLOCK" -- "${Z[@]}" --report-time --format=terse --test-threads=1
golden json_report_time 0 exact "$UNLOCK" -- "${Z[@]}" --report-time --format=json --test-threads=1
golden junit_report_time 0 exact "$UNLOCK" -- "${Z[@]}" --report-time --format=junit --test-threads=1
# A zero critical time makes every case exceed its limit.
NO_TIME="WRENFALLOW_TEST_TIME_INTEGRATION=0,0"
golden pretty_ensure_time 101 exact "$UNLOCK" "$NO_TIME" -- "${Z[@]}" --ensure-time --test-threads=1
golden terse_ensure_time 101 exact "$UNLOCK" "$NO_TIME" -- "${Z[@]}" --ensure-time -q --test-threads=1
golden json_ensure_time 101 exact "$UNLOCK" "$NO_TIME" -- "${Z[@]}" --ensure-time --format=json --test-threads=1
golden junit_ensure_time 101 exact "$UNLOCK" "$NO_TIME" -- "${Z[@]}" --ensure-time --format=junit --test-threads=1
# Coloured times: every time at or above a zero warn time is yellow, at or
# above a zero critical time red.
COLOUR_TERM=TERM=xterm-256color
golden pretty_report_time_warn_colour 0 exact "$UNLOCK" "$COLOUR_TERM" WRENFALLOW_TEST_TIME_INTEGRATION=0,3600000 -- \
  "${Z[@]}" --report-time --color=always --test-threads=1
golden pretty_report_time_critical_colour 0 exact "$UNLOCK" "$COLOUR_TERM" "$NO_TIME" -- \
  "${Z[@]}" --report-time --color=always --test-threads=1

# ---- Shuffled order: the same seed gives the same order, by flag or variable ---
golden pretty_shuffle_seed_42 0 exact "$UNLOCK" -- "${Z[@]}" --shuffle-seed 42 --test-threads=1
golden json_shuffle_seed_42 0 exact "$UNLOCK" WRENFALLOW_TEST_SHUFFLE_SEED=42 -- "${Z[@]}" --format=json --test-threads=1

# ---- Log file --------------------------------------------------------------------
golden logfile_run 0 exact -- --logfile "$LOG" --test-threads=1
golden logfile_failing_timed 101 exact "$CORRUPT" "$UNLOCK" -- "${Z[@]}" --report-time --format=json --logfile "$LOG" --test-threads=1
golden logfile_listing 0 exact -- --list --logfile "$LOG"
golden logfile_unwritable 101 exact -- --logfile "$E2E_WORK/no/such/folder/run.log"

# ---- Help --------------------------------------------------------------------------
golden help 0 exact -- --help
golden help 0 exact -- -h --color=purple

# ---- Rejected command lines and settings --------------------------------------------
rejected "Unrecognized option: 'frobnicate'" -- --frobnicate
rejected "Option 'exact' given more than once" -- --exact --exact
rejected "Option 'exact' does not take an argument" -- --exact=1
rejected "Argument to option 'format' missing" -- --format
rejected "Argument to option 'skip' missing" -- --help --skip
rejected "the options --include-ignored and --ignored are mutually exclusive" -- --include-ignored --ignored
rejected "argument for --test-threads must not be 0" -- --test-threads=0
rejected "argument for --test-threads must be a number > 0 (error: invalid digit found in string)" -- --test-threads=-2
rejected "argument for --color must be auto, always, or never (was purple)" -- --color=purple
rejected 'The "json" format is only accepted on the nightly compiler with -Z unstable-options' -- --format=json
rejected 'the option `Z` is only accepted on the nightly compiler' -- "${Z[@]}"
rejected 'The "fail-fast" flag is only accepted on the nightly compiler with -Z unstable-options' "$UNLOCK" -- --fail-fast
rejected 'argument for --shuffle-seed must be a number (error: number too large to fit in target type)' "$UNLOCK" -- \
  "${Z[@]}" --shuffle-seed 18446744073709551616
# Settings from the environment stop the process with a failure report of
# the main thread on standard error.
golden thread_count_variable 101 exact WRENFALLOW_TEST_THREADS=abc --
golden duration_variable 101 exact "$UNLOCK" WRENFALLOW_TEST_TIME_UNIT=500 -- "${Z[@]}" --report-time

e2e_finish
