# Shared pieces of the tests that drive a program in a real terminal: a detached tmux
# server on a socket of its own (never the user's tmux), a scratch folder, polling with
# a timeout instead of fixed sleeps, and reading the screen back. Sourced by the
# tests/terminal/*.sh scripts (this file is not a test itself).
#
# Before sourcing: NAME (socket and session name). Gives: WORK, T, fail, until_ok,
# screen_has, screen_lacks, row_e, exists, written, gone, key, need_tools.

SOCK=viradav-$NAME-$$
WORK=$(mktemp -d)
CASE=${CASE:-$NAME}
tmux_cleanup() {
  tmux -L "$SOCK" kill-server >/dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCK"  # tmux leaves the socket file
  rm -rf "$WORK"
}
trap tmux_cleanup EXIT
T() { tmux -L "$SOCK" "$@"; }
# A session that outlives the tests' own: without it, killing the last session ends the
# server, and the next new-session can race with its exit ("server exited unexpectedly").
# Its sleep ends with the server at the cleanup, or by itself long after any test.
T -f /dev/null new-session -d -s hold "exec sleep 3600" || { echo "FAIL: tmux did not start"; exit 1; }

fail() {
  echo "FAIL [$CASE]: $*"
  T capture-pane -p -t "$NAME" 2>/dev/null | sed 's/^/  | /'
  exit 1
}

# need_tools <command...>: fails (never skips) when one is missing; CI installs them.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
  done
}

source "$(dirname "${BASH_SOURCE[0]}")/poll_lib.bash"  # until_ok, exists, gone
screen_has() { T capture-pane -p -t "$NAME" | grep -qF -- "$1"; }
screen_lacks() { ! screen_has "$1"; }
# The colours of one screen row, as tmux reports them with -e.
row_e() { T capture-pane -p -e -t "$NAME" | sed -n "${1}p"; }
# A file a session leaves for the test (an exit code, the terminal modes after the end) is
# written aside and renamed into place: once it exists, it is whole. A file a shell writes
# with "echo $? >file" or "stty -g >file" exists before it holds anything: wait for its
# contents.
written() { [ -s "$1" ]; }
key() { T send-keys -t "$NAME" "$@" || fail "send-keys $* refused"; }
