#!/usr/bin/env bash
# The progress line as a user sees it: wrenfallow-dat runs in a real terminal
# (a tmux pane on a private server) and the bytes it writes there are taken
# raw from the pane (tmux pipe-pane -O). The line must be drawn when standard
# error is the terminal, erased at the end (nothing of it left on the
# screen), and absent when standard error is a pipe or a file, or with
# --quiet.
#
#   progress_terminal.sh TOOL_PROGRAM SAMPLE_ARCHIVE
#
# Exits 77 (skipped) when tmux is not installed.
set -uo pipefail
export LC_ALL=C

TOOL=$1
ARCHIVE=$2

# shellcheck source-path=SCRIPTDIR source=../../test-harness/tmux_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../test-harness/tmux_session.sh"
tmux_require
for what in "$TOOL" "$ARCHIVE"; do
  if [[ ! -e $what ]]; then
    echo "missing: $what (build the wrenfallow_dat_tool and sample_archive targets)" >&2
    exit 1
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/wrenfallow-progress.XXXXXX") || exit 1
tmux_start_server wrenfallow-progress "$WORK"

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok      $1"; }
fail() { failed=$((failed + 1)); echo "FAILED  $1"; }
expect() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# Runs the tool in a fresh pane of 120 x 30 with REDIRECT appended to its
# command line (empty, "2>FILE", "2>&1 | cat"), and leaves in DIR: raw (the
# pane's bytes up to the end mark), screen (the pane as shown at the end),
# status.
#
#   run_case NAME REDIRECT ARGUMENT...
run_case() {
  local name=$1 redirect=$2
  shift 2
  local dir=$WORK/$name
  mkdir -p "$dir"
  local command
  command=$(printf '%q ' "$TOOL" "$@")
  cat >"$dir/pane.sh" <<PANE
until [[ -e $(printf '%q' "$dir/go") ]]; do sleep 0.02; done
$command $redirect
echo "\${PIPESTATUS[0]}" >$(printf '%q' "$dir/status")
echo '$TMUX_END_MARK'
PANE
  tmux_run_pane "$dir" "$name" 120 30
}

# The first drawing of the line: nothing done yet.
first_line() { printf '\r%s: 0/%s entries, 0.0/%s MiB, -- MiB/s, -- left\e[K' "$1" "$2" "$3"; }
raw_has() { grep -qF -- "$2" "$1/raw"; }
raw_lacks() { ! grep -qF -- "$2" "$1/raw"; }
raw_ends_erased() { [[ $(tail -c 200 "$1/raw" | tr -d '\n') == *$'\r\e[K'"$2"* ]]; }
screen_lacks() { ! grep -qF -- "$2" "$1/screen"; }
status_is() { [[ $(<"$1/status") == "$2" ]]; }

entries=$("$TOOL" info "$ARCHIVE" --json | sed -E 's/.*"entries":([0-9]+).*/\1/')
stored_mib=$("$TOOL" info "$ARCHIVE" --json | sed -E 's/.*"stored_bytes":([0-9]+).*/\1/' |
  awk '{ printf "%.1f", $1 / 1048576 }')
summary="checked $entries entries, "

# check with standard error on the terminal: drawn, then erased before the
# report, which stays on the screen.
if run_case check_terminal "" check "$ARCHIVE"; then
  d=$WORK/check_terminal
  expect "check on a terminal: status 0" status_is "$d" 0
  expect "check on a terminal: the line is drawn at the start" raw_has "$d" "$(first_line check "$entries" "$stored_mib")"
  expect "check on a terminal: the line is erased before the summary" raw_ends_erased "$d" "$summary"
  expect "check on a terminal: no progress left on the screen" screen_lacks "$d" "check: "
  expect "check on a terminal: the summary is on the screen" grep -qF "$summary" "$d/screen"
else
  fail "check on a terminal: the run in the pane did not finish"
fi

if run_case extract_terminal "" extract "$ARCHIVE" "$WORK/extracted"; then
  d=$WORK/extract_terminal
  expect "extract on a terminal: status 0" status_is "$d" 0
  expect "extract on a terminal: the line is drawn" raw_has "$d" "$(first_line extract "$entries" "$stored_mib")"
  expect "extract on a terminal: the line is erased before the summary" raw_ends_erased "$d" "wrote $entries entries"
  expect "extract on a terminal: no progress left on the screen" screen_lacks "$d" "extract: "
else
  fail "extract on a terminal: the run in the pane did not finish"
fi

# Standard error not a terminal, or --quiet: no line at all.
for case in "check_stderr_piped;2>&1 | cat;check" "check_stderr_to_file;2>$WORK/stderr_file;check" \
            "check_quiet;;check --quiet" "extract_quiet;;extract --quiet"; do
  IFS=';' read -r name redirect command <<<"$case"
  read -ra args <<<"$command"
  label=${args[0]}
  if [[ $label == extract ]]; then args=(extract "$ARCHIVE" "$WORK/$name.out" "${args[@]:1}")
  else args=(check "$ARCHIVE" "${args[@]:1}"); fi
  if run_case "$name" "$redirect" "${args[@]}"; then
    d=$WORK/$name
    expect "$name: status 0" status_is "$d" 0
    expect "$name: no progress line" raw_lacks "$d" "$label: "
    expect "$name: no erase sequence" raw_lacks "$d" $'\e[K'
  else
    fail "$name: the run in the pane did not finish"
  fi
done
expect "check_stderr_to_file: nothing on standard error" test ! -s "$WORK/stderr_file"

echo
echo "progress: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
