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

# Waits until the program has the script open and sleeps in its wait (in
# poll, select or nanosleep, as /proc shows it); fails after ten seconds.
in_the_scripts_wait() {
  tries=200
  until ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "$WORK/someScript5.zopl" &&
    [ "$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)" = S ] &&
    grep -qE 'poll|select|nanosleep' "/proc/$pid/wchan" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "with $closing, the program ended before its wait"
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "with $closing, the program never waited"
    sleep 0.05
  done
}

# While the script runs, none of the three numbers names the script file.
printf 'sleep 100000\n' > someScript5.zopl
for closing in '<&-' '>&-' '2>&-'; do
  eval "\"\$PROGRAM\" < /dev/null > /dev/null $closing &"
  pid=$!
  in_the_scripts_wait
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
