#!/bin/sh
# Every signal that ends zopl-demo on a terminal hands the terminal back
# first (mode, cursor, autowrap) and then ends it as the default action
# would; Ctrl+C ends a script in the middle of a long run without waits.
. "$(dirname "$0")/tmux_lib.sh"

# The sanitizers leave the fatal signals to the program (the pane's shell is
# started with this environment).
leave=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$leave"
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}$leave"

term_start 40 10

# A script on its wait for a key, with the terminal drawn on.
term_script 'print "waiting"' 'sleep'
for pair in TERM:15 HUP:1 QUIT:3 SEGV:11 ABRT:6 BUS:7 FPE:8 ILL:4 USR1:10 USR2:12 ALRM:14 \
  VTALRM:26 PROF:27 XCPU:24 XFSZ:25; do
  signal=${pair%:*}
  term_case "SIG$signal during a wait for a key"
  term_run
  term_wait_for 'waiting'
  kill -s "$signal" "$(term_pid)"
  term_expect_status $((128 + ${pair#*:}))
  term_modes_kept
done

term_case "Ctrl+C while a script prints without waiting"
yes 'print "a line of output"' | head -n 2000000 >"$TERM_DIR/someScript5.zopl"
term_run
term_wait_for 'a line of output'
term_keys C-c
TERM_WAIT_SECONDS=300 term_expect_status 130
term_modes_kept
term_screen | grep -q 'SCRIPT ENDED' && term_fail "the run went on to its end after Ctrl+C"
exit 0
