#!/bin/sh
# zopl's output on files and pipes as a shell sets them up: LF alone with
# --lf, a full disk and a reader that leaves told as failed writes, and a
# reader that leaves during a wait ending the run there.
# Runs under Wine too: the Windows build writes the same bytes and statuses.
. "$(dirname "$0")/tmux_lib.sh"

if [ -z "$ZOPL" ]; then
  echo "skipped: zopl is not built"
  exit 77
fi

# No pane here: a failure shows no screen.
term_screen() { :; }
cd "$TERM_DIR" || exit 1
zopl() {
  $ZOPL_EMULATOR "$ZOPL" "$@"
}

printf '%s\n' 'print "a"' 'print "b";' 'print ""' >lines.zopl
i=0
: >long.zopl
while [ "$i" -lt 2000 ]; do
  echo 'print "a line long enough to fill a pipe and more than one block of the output"' >>long.zopl
  i=$((i + 1))
done

# Compares a file's bytes with the printf format given.
expect_bytes() {
  printf "$2" >expected
  cmp -s "$1" expected || term_fail "$1 holds $(od -c "$1" | head -n 5)"
}

term_case "--lf ends the lines with LF alone in a file and in a pipe"
zopl --lf lines.zopl >out || term_fail "status $?"
expect_bytes out 'a\nb\n'
zopl --lf lines.zopl | cat >out
expect_bytes out 'a\nb\n'
zopl lines.zopl >out || term_fail "status $?"
expect_bytes out 'a\r\nb\r\n'

term_case "a full disk is a failed write: status 1 and its reason"
if [ -w /dev/full ]; then
  zopl long.zopl >/dev/full 2>errors
  status=$?
  [ "$status" = 1 ] || term_fail "status $status"
  expect_bytes errors 'zopl: cannot write the output: No space left on device\n'
else
  echo "   left out: no /dev/full here"
fi

term_case "a reader that leaves ends the run: by SIGPIPE, or where there is none, as a failed write"
{
  zopl long.zopl 2>errors
  echo $? >status
} | head -c 1 >/dev/null
if term_under_wine; then
  [ "$(cat status)" = 1 ] || term_fail "status $(cat status)"
  expect_bytes errors 'zopl: cannot write the output: Broken pipe\n'
else
  [ "$(cat status)" = 141 ] || term_fail "status $(cat status)"
  expect_bytes errors ''
fi

term_case "a reader that leaves during a wait ends the run there"
if term_wine_leaves_out "a Windows wait does not watch its output"; then
  :
else
  printf '%s\n' 'print "a"' 'sleep 100000, 1' 'print "b"' >waits.zopl
  rm -f status
  {
    zopl waits.zopl 2>errors
    echo $? >status.new
    mv status.new status
  } | head -c 1 >/dev/null &
  term_wait_file status
  [ "$(cat status)" = 141 ] || term_fail "status $(cat status)"
  expect_bytes errors ''
fi
true
