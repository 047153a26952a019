#!/bin/sh
# zopl-demo ended from outside on a real terminal: Ctrl+C during an entry,
# SIGTERM during a wait, and the pane closed under it. The terminal must be
# handed back as it was, and a closed pane must not leave the process behind.
# Runs under Wine too, for zopl-demo.exe; the cases Wine's console cannot
# show say why they are left out.
. "$(dirname "$0")/tmux_lib.sh"

ctrl_c_in_an_entry() {
  term_case "Ctrl+C during an entry ends the program by SIGINT"
  term_script 'dim someVar' 'input "n"; someVar' 'print "after"'
  term_run
  term_wait_for 'n?'
  term_settle
  term_keys 1 2
  term_wait_for 'n? 12'
  term_keys C-c
  if term_under_wine; then
    # Wine ends the program through the console's default handler, with a
    # status of its own.
    term_wait_end >/dev/null
  else
    term_expect_status 130
  fi
  term_modes_kept
  term_screen | grep -q after && term_fail "the script went on after Ctrl+C"
}

sigterm_in_a_wait() {
  term_case "SIGTERM during a timed wait ends the program by SIGTERM"
  term_script 'print "waiting"' 'sleep 100000' 'print "after"'
  term_run
  term_wait_for 'waiting'
  term_wait_in_poll "the wait did not wait"
  kill -TERM "$(term_pid)"
  term_expect_status 143
  term_modes_kept
}

sigterm_in_a_key_wait() {
  term_case "SIGTERM during a wait for a key as well"
  term_script 'print "waiting"' 'sleep' 'print "after"'
  term_run
  term_wait_for 'waiting'
  term_wait_in_poll "the wait did not wait"
  kill -TERM "$(term_pid)"
  term_expect_status 143
  term_modes_kept
}

gone_with_its_pane() {
  term_case "closing the pane (SIGHUP) ends the program within a second"
  term_script 'print "waiting"' 'sleep 100000'
  term_run
  term_wait_for 'waiting'
  term_wait_in_poll "the wait did not wait"
  term_tmux kill-pane -t "$TERM_PANE"
  term_wait_gone 1 || term_fail "still running a second after its pane was closed"
}

term_start 30 8
term_cases ctrl_c_in_an_entry sigterm_in_a_wait sigterm_in_a_key_wait gone_with_its_pane
