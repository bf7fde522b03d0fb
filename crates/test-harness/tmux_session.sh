# shellcheck shell=bash
# A real terminal for end-to-end checks: a private tmux server (its own
# socket, no configuration file) on which each case runs a script in a fresh
# pane, with the bytes the pane receives taken raw (tmux pipe-pane -O) and the
# screen as tmux shows it at the end. Source this file, then
#
#   tmux_require                       exits 77 (skipped) without tmux
#   tmux_start_server NAME CLEANUP_DIR starts the server; on exit it is killed
#                                      and CLEANUP_DIR removed
#   tmux_run_pane DIR SESSION WIDTH HEIGHT [CAPTURE_FLAG...]
#
# tmux_run_pane runs DIR/pane.sh, which must first wait for the file DIR/go
# (so that nothing is written before the pane's bytes are taken), write its
# status to DIR/status and print "$TMUX_END_MARK" last. It leaves DIR/raw
# (the pane's bytes before the end mark) and DIR/screen (capture-pane -p and
# the flags given); it fails when the run does not finish within 20 seconds.

readonly TMUX_END_MARK='@@end of run@@'

tmux_require() {
  if ! command -v tmux >/dev/null; then
    echo "SKIPPED: tmux is not installed (Debian package tmux), so there is no terminal to run the program in"
    exit 77
  fi
}

tmux_private() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

tmux_start_server() {
  TMUX_SOCKET=$1-$$
  TMUX_CLEANUP_DIR=$2
  TMUX_SOCKET_PATH=""
  # The server leaves its socket file behind when it is killed.
  trap 'tmux_private kill-server >/dev/null 2>&1; [[ -n $TMUX_SOCKET_PATH ]] && rm -f "$TMUX_SOCKET_PATH"; rm -rf "$TMUX_CLEANUP_DIR"' EXIT
  # A session that lives for the whole script keeps the server up between the
  # cases' sessions (a server whose last session ends exits, racing the next
  # case's start).
  if ! tmux_private new-session -d -s keeper "sleep 600"; then
    echo "tmux cannot start a server" >&2
    exit 1
  fi
  TMUX_SOCKET_PATH=$(tmux_private display-message -p '#{socket_path}')
}

# Waits up to about twenty seconds for COMMAND to succeed.
tmux_wait_until() {
  local tries=0
  until "$@"; do
    ((++tries > 400)) && return 1
    sleep 0.05
  done
}

tmux_run_pane() {
  local dir=$1 session=$2 width=$3 height=$4
  shift 4
  tmux_private new-session -d -s "$session" -x "$width" -y "$height" "bash $(printf '%q' "$dir/pane.sh"); sleep 30" ||
    return 1
  tmux_private pipe-pane -O -t "$session" "cat >$(printf '%q' "$dir/pane_bytes")" || return 1
  touch "$dir/go"
  tmux_wait_until test -s "$dir/status" || return 1
  tmux_wait_until grep -qF "$TMUX_END_MARK" "$dir/pane_bytes" || return 1
  tmux_private capture-pane -p "$@" -t "$session" >"$dir/screen"
  tmux_private kill-session -t "$session"
  sed "/$TMUX_END_MARK/,\$d" "$dir/pane_bytes" >"$dir/raw"
}
