#!/bin/sh
# The terminal goes away under a program that ignores SIGHUP (nohup): its end
# of input counts as the console closing, and the program ends instead of
# waiting for a key for ever. Without a thread to be had (a process limit of
# one), entries and Ctrl+C still work.
. "$(dirname "$0")/tmux_lib.sh"

term_start 40 10
printf 'trap "" HUP\nexec "$@"\n' >"$TERM_DIR/nohup.sh"

term_case "SIGHUP ignored, the pane closed during the final wait"
term_script 'print "waiting"'
ZOPL_EMULATOR="sh nohup.sh $ZOPL_EMULATOR" term_run
term_wait_for 'waiting'
pid=$(term_pid)
term_tmux kill-pane -t "$TERM_PANE"
term_wait_gone 5 || term_fail "still waiting for a key 5 s after its terminal went"

term_start 40 10
# Root is not held to a process limit: run as nobody then.
limit="prlimit --nproc=1"
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  limit="setpriv --reuid=65534 --regid=65534 --clear-groups $limit"
fi
chmod 755 "$TERM_DIR"
# The leak checker needs a thread of its own at exit.
noThreads="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 $limit"

term_case "no thread to be had: an entry works"
term_script 'dim someVar' 'input "n"; someVar'
ZOPL_EMULATOR="$noThreads $ZOPL_EMULATOR" term_run
term_wait_for 'n?'
term_keys 4 2 Enter
term_wait_for 'Final value of someVar:  42'
term_keys Enter
term_expect_status 0
term_modes_kept

term_case "no thread to be had: Ctrl+C ends the program"
term_script 'print "waiting"' 'sleep'
ZOPL_EMULATOR="$noThreads $ZOPL_EMULATOR" term_run
term_wait_for 'waiting'
term_keys C-c
term_expect_status 130
term_modes_kept
