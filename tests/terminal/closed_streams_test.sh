#!/bin/sh
# A standard stream closed when the program starts is given the null device:
# no file the program opens later takes its number, so the script is never
# read as input, and output never goes into a file opened for reading.
PROGRAM=$(realpath "${ZOPL_DEMO:?the program to test}")
WORK=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK" || exit 1

# Without standard input, "input" reads nothing: 0. (The script is longer
# than a block, so that input from its own descriptor would read 77.)
{
  printf 'dim x = 5\ninput x\nprint "x="; x\n'
  yes 77 | head -n 5000
} > someScript5.zopl
"$PROGRAM" <&- > out.txt
printf 'x=0\r\n\r\nSCRIPT ENDED.\r\nsomeVar does not exist!\r\n' > expected
cmp -s expected out.txt || fail "stdin closed: $(cat -A out.txt)"

# While the script runs, none of the three numbers names the script file.
printf 'sleep 3000\n' > someScript5.zopl
for closing in '<&-' '>&-' '2>&-'; do
  eval "\"\$PROGRAM\" < /dev/null > /dev/null $closing &"
  pid=$!
  sleep 0.5
  for fd in 0 1 2; do
    target=$(readlink "/proc/$pid/fd/$fd")
    [ "$target" != "$WORK/someScript5.zopl" ] || fail "with $closing, descriptor $fd is the script"
    [ -n "$target" ] || fail "with $closing, descriptor $fd is still closed"
  done
  kill "$pid"
  wait
  pid=
done
echo "closed streams: ok"
