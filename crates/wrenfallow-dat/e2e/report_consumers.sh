#!/usr/bin/env bash
# The program's machine-readable reports read by real consumers: every json
# line of real runs and listings parsed by jq, every junit document checked
# well-formed by xmllint, and the captured output each carries read back
# through the parser and compared byte for byte with what the pretty report
# shows for the same run.
#
#   report_consumers.sh PARITY_PROGRAM SAMPLE_ARCHIVE E2E_MASK

PARITY_PROGRAM=$1
SAMPLE_ARCHIVE=$2
E2E_MASK=$3
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$E2E_DIR/e2e_lib.sh"

for tool in jq xmllint; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is needed to read the reports (Debian packages jq, libxml2-utils)" >&2
    exit 1
  fi
done

e2e_start

CORRUPT=$E2E_CORRUPT
UNLOCK=$E2E_UNLOCK
Z=("${E2E_Z[@]}")
NO_TIME=WRENFALLOW_TEST_TIME_INTEGRATION=0,0
SWEEP=all_retail_dual_did_mappers_parse

# ---- Helpers ----------------------------------------------------------------------

# Every line of FILE is one JSON object, ended by a line feed: jq parses
# each line on its own (a line holding two documents or half of one fails).
every_line_is_a_json_object() {
  local file=$1 lines verdicts
  lines=$(wc -l <"$file")
  verdicts=$(jq -R -r 'fromjson | if type == "object" then "object" else "not an object: \(.)" end' \
    "$file" 2>&1)
  if ((lines == 0)) || [[ $verdicts != "$(yes object | head -n "$lines")" ]]; then
    grep -v '^object$' <<<"$verdicts"
    return 1
  fi
}

# jq over the whole stream of FILE as one array; succeeds when FILTER gives
# true.
stream_holds() {
  local file=$1 filter=$2
  jq -e -s "$filter" "$file" >/dev/null
}

# The run's shape as a consumer relies on it: a suite start first and a suite
# end last, one start and one result per case, each start before its result,
# the tallies adding up to the announced count.
readonly RUN_SHAPE='
  (.[0] | .type == "suite" and .event == "started") as $starts_with_suite
  | (.[-1] | .type == "suite" and (.event == "ok" or .event == "failed")) as $ends_with_suite
  | (.[0].test_count) as $count
  | [to_entries[] | select(.value.type == "test" and .value.event == "started")
       | {name: .value.name, at: .key}] as $starts
  | [to_entries[] | select(.value.type == "test" and .value.event != "started")
       | {name: .value.name, at: .key}] as $results
  | $starts_with_suite and $ends_with_suite
    and ($starts | length) == $count and ($results | length) == $count
    and ([$starts[].name] | sort) == ([$results[].name] | sort)
    and ([$starts[].name] | unique | length) == $count
    and all($results[]; .name as $n | .at > ($starts[] | select(.name == $n) | .at))
    and (.[-1] | .passed + .failed + .ignored) == $count'

# A listing as a consumer relies on it: the discovery line, the discovered
# cases in ascending name order, a completed line whose counts match.
readonly LISTING_SHAPE='
  (.[0] | .type == "suite" and .event == "discovery")
  and (.[-1] | .type == "suite" and .event == "completed")
  and ([.[] | select(.event == "discovered")] as $found
       | .[-1].tests == ($found | length) and .[-1].total == ($found | length)
         and ([$found[].name] == ([$found[].name] | sort)))'

check_json_run() {
  local what=$1 file=$2
  e2e_expect "$what: every line parses" every_line_is_a_json_object "$file"
  e2e_expect "$what: start, results and tallies agree" stream_holds "$file" "$RUN_SHAPE"
}

check_json_listing() {
  local what=$1 file=$2
  e2e_expect "$what: every line parses" every_line_is_a_json_object "$file"
  e2e_expect "$what: discovered cases and counts agree" stream_holds "$file" "$LISTING_SHAPE"
}

# The junit document is well-formed XML, and its counts agree with its case
# elements (ignored cases have none).
check_junit() {
  local what=$1 file=$2
  e2e_expect "$what: well-formed" xmllint --noout "$file"
  e2e_expect "$what: counts agree with the case elements" xpath_true "$file" \
    'count(//testcase) = //testsuite/@tests - //testsuite/@skipped
     and count(//testcase[failure]) = //testsuite/@failures'
}

xpath_true() {
  [[ $(xmllint --xpath "boolean($2)" "$1") == true ]]
}

# The captured output of the sweep as the pretty report's failure or success
# block shows it: between the block's header line and the section's closing
# title, less the block's own line feed.
pretty_block_of_sweep() {
  local report whole
  IFS= read -r -d '' whole <"$1"
  report=${whole#*"---- $SWEEP stdout ----"$'\n'}
  printf '%s' "${report%%$'\n\n'"$2:"$'\n'*}"
}

# Compares two texts after the masks (the runs differ in thread identifier).
expect_same_text() {
  local what=$1 expected=$2 actual=$3
  if [[ ! -s $expected ]]; then
    e2e_record_failure "$what: nothing to compare with (the pretty report has no block)"
    return
  fi
  e2e_normalise <"$expected" >"$expected.masked"
  e2e_normalise <"$actual" >"$actual.masked"
  e2e_expect_same "$what" "$expected.masked" "$actual.masked"
}

run_to() {
  local name=$1
  shift
  e2e_run "$E2E_WORK/$name" "$@"
}

# ---- Json ----------------------------------------------------------------------------
run_to json_parallel "$UNLOCK" -- "${Z[@]}" --format=json --test-threads=4
run_to json_sequential "$UNLOCK" -- "${Z[@]}" --format=json --test-threads=1
run_to json_show_output "$UNLOCK" -- "${Z[@]}" --format=json --show-output
run_to json_failing "$CORRUPT" "$UNLOCK" -- "${Z[@]}" --format=json
run_to json_timed "$UNLOCK" -- "${Z[@]}" --format=json --report-time
run_to json_time_limit "$UNLOCK" "$NO_TIME" -- "${Z[@]}" --format=json --ensure-time
run_to json_bench "$UNLOCK" -- "${Z[@]}" --format=json --bench
run_to json_nothing "$UNLOCK" -- "${Z[@]}" --format=json no_such_case
run_to json_shuffled "$UNLOCK" -- "${Z[@]}" --format=json --shuffle
for name in json_parallel json_sequential json_show_output json_failing json_timed json_time_limit \
  json_bench json_nothing json_shuffled; do
  check_json_run "$name" "$E2E_WORK/$name.out"
done
e2e_expect "json_shuffled: the seed is a number" stream_holds "$E2E_WORK/json_shuffled.out" \
  '.[0].shuffle_seed | type == "number"'
e2e_expect "json_timed: every result carries a time" stream_holds "$E2E_WORK/json_timed.out" \
  '[.[] | select(.type == "test" and .event == "ok") | .exec_time | type == "number" and . >= 0]
   | length == 4 and all'

run_to list_json "$UNLOCK" -- "${Z[@]}" --list --format=json
run_to list_json_filtered "$UNLOCK" -- "${Z[@]}" --list --format=json motion --skip sorted
run_to list_json_nothing "$UNLOCK" -- "${Z[@]}" --list --format=json no_such_case
for name in list_json list_json_filtered list_json_nothing; do
  check_json_listing "$name" "$E2E_WORK/$name.out"
done

# The escaped captured output decodes to exactly what the pretty report shows
# (escape bytes, box-drawing characters, line feeds, quotes).
run_to pretty_failing "$CORRUPT" --
pretty_block_of_sweep "$E2E_WORK/pretty_failing.out" failures >"$E2E_WORK/failing_block"
jq -j "select(.name == \"$SWEEP\" and .event == \"failed\") | .stdout" \
  "$E2E_WORK/json_failing.out" >"$E2E_WORK/json_failing_stdout"
expect_same_text "json_failing: decoded stdout is the captured output" \
  "$E2E_WORK/failing_block" "$E2E_WORK/json_failing_stdout"

run_to pretty_show_output -- --show-output
pretty_block_of_sweep "$E2E_WORK/pretty_show_output.out" successes >"$E2E_WORK/summary_block"
jq -j "select(.name == \"$SWEEP\") | .stdout // empty" \
  "$E2E_WORK/json_show_output.out" >"$E2E_WORK/json_summary"
expect_same_text "json_show_output: decoded stdout is the summary line" \
  "$E2E_WORK/summary_block" "$E2E_WORK/json_summary"

# ---- Junit --------------------------------------------------------------------------
run_to junit_parallel "$UNLOCK" -- "${Z[@]}" --format=junit --test-threads=4
run_to junit_sequential "$UNLOCK" -- "${Z[@]}" --format=junit --test-threads=1
run_to junit_show_output "$UNLOCK" -- "${Z[@]}" --format=junit --show-output
run_to junit_failing "$CORRUPT" "$UNLOCK" -- "${Z[@]}" --format=junit
run_to junit_failing_uncaptured "$CORRUPT" "$UNLOCK" -- "${Z[@]}" --format=junit --no-capture
run_to junit_timed "$UNLOCK" -- "${Z[@]}" --format=junit --report-time
run_to junit_time_limit "$UNLOCK" "$NO_TIME" -- "${Z[@]}" --format=junit --ensure-time
run_to junit_bench "$UNLOCK" -- "${Z[@]}" --format=junit --bench
run_to junit_nothing "$UNLOCK" -- "${Z[@]}" --format=junit no_such_case
for name in junit_parallel junit_sequential junit_show_output junit_failing junit_failing_uncaptured \
  junit_timed junit_time_limit junit_bench junit_nothing; do
  check_junit "$name" "$E2E_WORK/$name.out"
done
e2e_expect "junit_timed: every case has a measured time" xpath_true "$E2E_WORK/junit_timed.out" \
  'count(//testcase) = 4 and count(//testcase[number(@time) >= 0]) = 4 and sum(//testcase/@time) > 0'
e2e_expect "junit_time_limit: every case failed by timeout" xpath_true "$E2E_WORK/junit_time_limit.out" \
  'count(//testcase/failure[@type = "timeout"]) = 4'

# The character data reads back as the captured output, with the escape
# bytes that XML 1.0 cannot carry replaced by U+FFFD. xmllint ends a string
# result with a line feed of its own.
sweep_output_in() {
  xmllint --xpath "string(//testcase[@name = \"$SWEEP\"]/system-out)" "$1"
}
sed 's/\x1b/\xef\xbf\xbd/g' "$E2E_WORK/failing_block" >"$E2E_WORK/failing_block_for_xml"
echo >>"$E2E_WORK/failing_block_for_xml"
sweep_output_in "$E2E_WORK/junit_failing.out" >"$E2E_WORK/junit_failing_output"
expect_same_text "junit_failing: system-out reads back as the captured output" \
  "$E2E_WORK/failing_block_for_xml" "$E2E_WORK/junit_failing_output"

cp "$E2E_WORK/summary_block" "$E2E_WORK/summary_block_for_xml"
echo >>"$E2E_WORK/summary_block_for_xml"
sweep_output_in "$E2E_WORK/junit_show_output.out" >"$E2E_WORK/junit_summary"
expect_same_text "junit_show_output: system-out reads back as the summary line" \
  "$E2E_WORK/summary_block_for_xml" "$E2E_WORK/junit_summary"

e2e_finish
