#!/bin/sh
# Output to a file or a pipe is held back in large pieces; a signal that ends
# the run pushes out what is held first, so nothing printed is lost.
PROGRAM=$(realpath "${ZOPL_DEMO:?the program to test}")
WORK=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK" || exit 1

# 100 printed lines, then a long stretch that prints nothing and never waits
# (lines that are no statement), during which the signal comes.
{
  for i in $(seq 100); do echo "print \"line $i\""; done
  yes 'x' | head -n 5000000
} > someScript5.zopl
for i in $(seq 100); do printf 'line %s\r\n' "$i"; done > expected

# The program, as a background job with its output in out.txt: to the file
# itself, or through a pipe. (A background job starts with SIGINT ignored:
# env gives it back its default.)
for signal in TERM INT HUP USR1 ALRM; do
  for target in file pipe; do
    rm -f out.txt pid
    if [ $target = file ]; then
      sh -c 'echo $$ > pid; exec env --default-signal=INT "$0" < /dev/null' "$PROGRAM" > out.txt &
    else
      sh -c 'echo $$ > pid; exec env --default-signal=INT "$0" < /dev/null' "$PROGRAM" | cat > out.txt &
    fi
    until [ -s pid ]; do sleep 0.05; done
    pid=$(cat pid)
    sleep 1
    kill -s $signal "$pid"
    wait 2>/dev/null
    pid=
    cmp -s expected out.txt || fail "SIG$signal, $target: $(wc -l < out.txt) lines of 100"
  done
done
# A trace held back for a file of its own is pushed out by the signal too:
# each line is traced before it prints, so the trace reaches the last line
# whose output came out (or the one after, whose print was under way). The
# output goes to a pipe that is not read for a while, so the run is held up
# with both held.
if [ -n "${ZOPL:-}" ]; then
  RUNNER=$(realpath "$ZOPL")
  for i in $(seq 100000); do echo "print \"line $i\""; done > traced.zopl
  for signal in TERM INT; do
    rm -f trace.txt out.txt pid
    sh -c 'echo $$ > pid; exec env --default-signal=INT "$0" --trace traced.zopl < /dev/null 2> trace.txt' \
      "$RUNNER" | { sleep 2; cat > out.txt; } &
    until [ -s pid ]; do sleep 0.05; done
    pid=$(cat pid)
    sleep 1
    kill -s $signal "$pid"
    wait 2>/dev/null
    pid=
    printed=$(wc -l < out.txt)
    last=$(tail -n 1 trace.txt | sed -n 's/^traced\.zopl:\([0-9]*\): .*/\1/p')
    [ -n "$last" ] && [ "$last" -ge "$printed" ] && [ "$last" -le $((printed + 1)) ] ||
      fail "SIG$signal, trace: $printed lines printed, the trace ends at '$(tail -n 1 trace.txt)'"
  done
fi
echo "held output: ok"
