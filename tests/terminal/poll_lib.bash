# Polling with a timeout instead of fixed sleeps, for the tests in tests/terminal/*.sh
# and their libraries (this file is not a test itself). Gives: until_ok, exists, gone.

# until_ok <tenths of a second> <command...>: polls the command every 50 ms.
until_ok() {
  local left=$(($1 * 2))
  shift
  until "$@"; do
    left=$((left - 1))
    [ "$left" -le 0 ] && return 1
    sleep 0.05
  done
}
exists() { [ -e "$1" ]; }
gone() { [ ! -e "$1" ]; }
