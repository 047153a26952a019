#!/bin/sh
# zopl-demo ended from outside on a real terminal: Ctrl+C during an entry,
# SIGTERM during a wait, and the pane closed under it. The terminal must be
# handed back as it was, and a closed pane must not leave the process behind.
. "$(dirname "$0")/tmux_lib.sh"

term_start 30 8

term_case "Ctrl+C during an entry ends the program by SIGINT"
term_script 'dim someVar' 'input "n"; someVar' 'print "after"'
term_run
term_wait_for 'n?'
term_keys 1 2
term_wait_for 'n? 12'
term_keys C-c
term_expect_status 130
term_modes_kept
term_screen | grep -q after && term_fail "the script went on after Ctrl+C"

term_case "SIGTERM during a wait ends the program by SIGTERM"
term_script 'print "waiting"' 'sleep 100000' 'print "after"'
term_run
term_wait_for 'waiting'
kill -TERM "$(term_pid)"
term_expect_status 143
term_modes_kept

term_case "a key wait ended by SIGTERM as well"
term_script 'print "waiting"' 'sleep' 'print "after"'
term_run
term_wait_for 'waiting'
kill -TERM "$(term_pid)"
term_expect_status 143
term_modes_kept

term_case "closing the pane (SIGHUP) ends the program within a second"
term_script 'print "waiting"' 'sleep 100000'
term_run
term_wait_for 'waiting'
term_tmux kill-pane -t "$TERM_PANE"
term_wait_gone 1 || term_fail "still running a second after its pane was closed"
