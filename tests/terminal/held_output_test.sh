#!/bin/sh
# Output to a file or a pipe is held back in large pieces; a signal that ends
# the run pushes out what is held first, so nothing printed is lost.
PROGRAM=$(realpath "${ZOPL_DEMO:?the program to test}")
WORK=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK" || exit 1

# Waits, for at most ten seconds, until the file is there and not empty.
awaitFile() {
  tries=0
  until [ -s "$1" ]; do
    tries=$((tries + 1))
    [ $tries -le 200 ] || fail "$2"
    sleep 0.05
  done
}

# 100 printed lines, then a long stretch that prints nothing and never waits
# (lines that are no statement), during which the signal comes, and last an
# entry, which waits for a line from the standard input that never comes:
# the run cannot end before the signal. The signal is sent once the program
# has read two megabytes of its script (its read count in /proc), which it
# reads in blocks as it runs, so it has run its prints and is in its
# stretch, whatever the machine's speed.
{
  for i in $(seq 100); do echo "print \"line $i\""; done
  yes 'x' | head -n 5000000
  echo 'input x'
} > someScript5.zopl
for i in $(seq 100); do printf 'line %s\r\n' "$i"; done > expected
# The standard input: a pipe that no one writes to, held open by this test.
mkfifo nothing
exec 4<>nothing

# Waits, for at most ten seconds, until the program has read as many bytes.
awaitRead() {
  tries=0
  while :; do
    read=$(sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null)
    [ "${read:-0}" -lt "$1" ] || return 0
    tries=$((tries + 1))
    [ $tries -le 1000 ] || fail "$2"
    sleep 0.01
  done
}

# The program, as a background job with its output in out.txt: to the file
# itself, or through a pipe. (A background job starts with SIGINT ignored:
# env gives it back its default.)
for signal in TERM INT HUP USR1 ALRM; do
  for target in file pipe; do
    rm -f out.txt pid
    if [ $target = file ]; then
      sh -c 'echo $$ > pid; exec env --default-signal=INT "$0" < nothing' "$PROGRAM" > out.txt &
    else
      sh -c 'echo $$ > pid; exec env --default-signal=INT "$0" < nothing' "$PROGRAM" | cat > out.txt &
    fi
    awaitFile pid "SIG$signal, $target: the program did not start"
    pid=$(cat pid)
    awaitRead 2000000 "SIG$signal, $target: the run did not read its script"
    kill -s $signal "$pid"
    wait 2>/dev/null
    pid=
    cmp -s expected out.txt || fail "SIG$signal, $target: $(wc -l < out.txt) lines of 100"
  done
done

# A trace held back for a file of its own is pushed out by the signal too:
# each line is traced before it prints, so the trace reaches the last line
# whose output came out (or the one after, whose print was under way). The
# output goes to a pipe whose reader takes the first line that comes through
# and then reads nothing until the signal has been sent: the run, which
# prints far more than a pipe holds, is held up mid-way with both held.
if [ -n "${ZOPL:-}" ]; then
  RUNNER=$(realpath "$ZOPL")
  for i in $(seq 100000); do echo "print \"line $i\""; done > traced.zopl
  for signal in TERM INT; do
    rm -f trace.txt out.txt pid started go
    sh -c 'echo $$ > pid; exec env --default-signal=INT "$0" --trace traced.zopl < /dev/null 2> trace.txt' \
      "$RUNNER" | {
      IFS= read -r first
      printf '%s\n' "$first" > out.txt
      echo started > started
      until [ -s go ]; do sleep 0.05; done
      cat >> out.txt
    } &
    awaitFile started "SIG$signal, trace: no output came through"
    pid=$(cat pid)
    kill -s $signal "$pid"
    echo go > go
    wait 2>/dev/null
    pid=
    printed=$(wc -l < out.txt)
    [ "$printed" -lt 100000 ] || fail "SIG$signal, trace: the run ended before the signal"
    last=$(tail -n 1 trace.txt | sed -n 's/^traced\.zopl:\([0-9]*\): .*/\1/p')
    [ -n "$last" ] && [ "$last" -ge "$printed" ] && [ "$last" -le $((printed + 1)) ] ||
      fail "SIG$signal, trace: $printed lines printed, the trace ends at '$(tail -n 1 trace.txt)'"
  done
fi
echo "held output: ok"
