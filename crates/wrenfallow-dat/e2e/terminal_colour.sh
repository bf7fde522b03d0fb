#!/usr/bin/env bash
# Colour as a user sees it: the program runs in a real terminal (a tmux pane
# of 200 x 50 on a private server), its standard output either the terminal
# itself or a pipe into cat, and the bytes it writes are taken from the pane
# raw (tmux pipe-pane -O) and compared whole. "ok" must be green exactly when
# the colour setting asks for colour and TERM names a terminal description
# that has colours.
#
#   terminal_colour.sh PARITY_PROGRAM SAMPLE_ARCHIVE E2E_MASK
#
# Exits 77 (skipped) when tmux is not installed.

PARITY_PROGRAM=$1
SAMPLE_ARCHIVE=$2
E2E_MASK=$3
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$E2E_DIR/e2e_lib.sh"

# shellcheck source-path=SCRIPTDIR source=../../test-harness/tmux_session.sh
source "$E2E_DIR/../../test-harness/tmux_session.sh"
tmux_require

e2e_start
tmux_start_server wrenfallow-e2e-colour "$E2E_WORK"

readonly COLOUR_TERM=xterm-256color
readonly UNKNOWN_TERM=wrenfallow-no-such-terminal
readonly CASE=common::motion_command_names::tests::lookup_known_commands
readonly ARGS=(--test-threads=1 --exact "$CASE")

# The whole report of the one selected case, with "ok" in green or plain.
expected_report() {
  local ok=ok
  [[ $1 == green ]] && ok='{ESC}[32mok{ESC}[0m'
  printf '\nrunning 1 test\ntest %s ... %s\n\ntest result: %s. 1 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out; finished in {elapsed}s\n\n' \
    "$CASE" "$ok" "$ok"
}

# Writes the pane's script: wait for the go file (so that pipe-pane is in
# place before anything is written), note what the program's standard output
# is (terminal or pipe), run the program with TERM set or unset and its output straight to
# the terminal or through a pipe, note its status, write the end mark.
write_pane_script() {
  local dir=$1 term=$2 output=$3
  shift 3
  local -a settings=("WRENFALLOW_PORTAL_DAT=$SAMPLE_ARCHIVE")
  [[ $term != unset ]] && settings+=("TERM=$term")
  local run
  run=$(printf '%q ' e2e_exec_program "${settings[@]}" -- "$@")
  local pipe=""
  [[ $output == pipe ]] && pipe='| cat'
  cat >"$dir/pane.sh" <<EOF
source $(printf '%q' "$E2E_DIR/e2e_lib.sh")
PARITY_PROGRAM=$(printf '%q' "$PARITY_PROGRAM")
until [[ -e $(printf '%q' "$dir/go") ]]; do sleep 0.02; done
(
  kind=pipe
  if [[ -t 1 ]]; then kind=terminal; fi
  echo "\$kind" >$(printf '%q' "$dir/stdout_kind")
  $run
) $pipe
echo "\${PIPESTATUS[0]}" >$(printf '%q' "$dir/status")
echo '$TMUX_END_MARK'
EOF
}

# Runs one case in a fresh session and leaves in DIR: raw (the pane's bytes
# up to the end mark, carriage returns removed), screen (the pane as tmux
# shows it, with its escape sequences), status, and stdout_kind.
run_in_pane() {
  local dir=$1 session=$2
  tmux_run_pane "$dir" "$session" 200 50 -e -J || return 1
  tr -d '\r' <"$dir/raw" >"$dir/raw.lf" && mv "$dir/raw.lf" "$dir/raw"
}

screen_without_colour() { ! grep -qF $'\e[3' "$1"; }

# One case: the report must be exactly EXPECT (green or plain).
#
#   colour_case NAME TERM(value or "unset") OUTPUT(terminal or pipe) EXPECT [ARGUMENT...]
colour_case() {
  local name=$1 term=$2 output=$3 expect=$4
  shift 4
  local dir=$E2E_WORK/$name
  mkdir -p "$dir"
  write_pane_script "$dir" "$term" "$output" "$@"
  if ! run_in_pane "$dir" "$name"; then
    e2e_record_failure "$name: the run in the pane did not finish"
    return
  fi

  local kind
  kind=$(<"$dir/stdout_kind")
  if [[ $kind != "$output" ]]; then
    e2e_record_failure "$name: standard output was a $kind, the case needs a $output"
    return
  fi
  e2e_expect "$name: status 0" test "$(<"$dir/status")" = 0
  expected_report "$expect" >"$dir/expected"
  e2e_normalise <"$dir/raw" >"$dir/actual"
  e2e_expect_same "$name: bytes written ($expect)" "$dir/expected" "$dir/actual"
  # What the terminal made of it: tmux keeps the colour of the cells.
  if [[ $expect == green ]]; then
    e2e_expect "$name: the terminal shows ok in green" grep -qF $'\e[32mok' "$dir/screen"
  else
    e2e_expect "$name: the terminal shows no colour" screen_without_colour "$dir/screen"
  fi
}

#           name                         TERM            output    expect
colour_case auto_terminal                "$COLOUR_TERM"  terminal  green  "${ARGS[@]}"
colour_case always_terminal              "$COLOUR_TERM"  terminal  green  "${ARGS[@]}" --color=always
colour_case auto_terminal_unknown_term   "$UNKNOWN_TERM" terminal  plain  "${ARGS[@]}"
colour_case auto_terminal_without_term   unset           terminal  plain  "${ARGS[@]}"
colour_case auto_terminal_dumb_term      dumb            terminal  plain  "${ARGS[@]}"
colour_case auto_terminal_capture_off    "$COLOUR_TERM"  terminal  plain  "${ARGS[@]}" --no-capture
colour_case never_terminal               "$COLOUR_TERM"  terminal  plain  "${ARGS[@]}" --color=never
colour_case auto_pipe                    "$COLOUR_TERM"  pipe      plain  "${ARGS[@]}"
colour_case always_pipe                  "$COLOUR_TERM"  pipe      green  "${ARGS[@]}" --color=always
colour_case always_pipe_unknown_term     "$UNKNOWN_TERM" pipe      plain  "${ARGS[@]}" --color=always
colour_case always_pipe_without_term     unset           pipe      plain  "${ARGS[@]}" --color=always
colour_case never_pipe                   "$COLOUR_TERM"  pipe      plain  "${ARGS[@]}" --color=never

e2e_finish
