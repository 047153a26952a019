#!/bin/sh
# Keyboard entries of zopl-demo on a real terminal: an entry edited with the
# editing keys, a key that ends a wait and is carried into the next entry, and
# Esc, each ending with the terminal as it was.
# Runs under Wine too, for zopl-demo.exe; the cases Wine's console cannot
# show say why they are left out.
. "$(dirname "$0")/tmux_lib.sh"

edits_an_entry() {
  term_case "an entry edited with Left and Backspace"
  term_script 'dim someVar' 'input "n"; someVar'
  term_run
  term_wait_for 'n?'
  term_settle
  term_keys 1 2 3 Left Left 9 BSpace 9
  term_wait_for 'n? 1923'
  term_keys Left BSpace 4 Enter
  term_wait_for 'Final value'
  term_expect_rows 'n? 4923' '' 'SCRIPT ENDED.' 'Final value of someVar:  4923'
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

edits_with_home_and_end() {
  term_case "Home and End in an entry"
  term_wine_leaves_out "Home and End typed into tmux do not move the cursor under Wine's console" &&
    return
  term_script 'dim someVar' 'input "n"; someVar'
  term_run
  term_wait_for 'n?'
  term_keys 1 2 3 Home 5 End 0
  term_wait_for 'n? 51230'
  term_keys Enter
  term_wait_for 'Final value'
  term_expect_rows 'n? 51230' '' 'SCRIPT ENDED.' 'Final value of someVar:  51230'
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

carries_the_key_of_a_wait() {
  term_case "the key that ends a wait starts the next entry"
  term_script 'dim someVar' 'print "waiting"' 'sleep' 'input someVar'
  term_run
  term_wait_for 'waiting'
  term_settle
  term_keys 7
  term_wait_for '? 7'
  term_keys 5 Enter
  term_wait_for 'Final value'
  term_expect_rows 'waiting' '? 75' '' 'SCRIPT ENDED.' 'Final value of someVar:  75'
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

esc_clears_the_entry() {
  term_case "Esc clears the entry"
  term_wine_leaves_out "Wine sends Esc as a key without its character" && return
  term_script 'dim someVar = 3' 'input someVar'
  term_run
  term_wait_for '?'
  term_keys 4 4
  term_wait_for '? 44'
  term_keys Escape
  sleep 0.3
  term_keys 6 Enter
  term_wait_for 'Final value'
  term_expect_rows '? 6' '' 'SCRIPT ENDED.' 'Final value of someVar:  6'
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

term_start 30 8
term_cases edits_an_entry edits_with_home_and_end carries_the_key_of_a_wait esc_clears_the_entry
