#!/bin/sh
# Keyboard entries of zopl-demo on a real terminal: an entry edited with the
# cursor keys, a key that ends a wait and is carried into the next entry, and
# Esc, each ending with the terminal as it was.
. "$(dirname "$0")/tmux_lib.sh"

term_start 30 8

term_case "an entry edited with Left, Backspace, Home and End"
term_script 'dim someVar' 'input "n"; someVar'
term_run
term_wait_for 'n?'
term_keys 1 2 3 Left Left 9
term_wait_for 'n? 1923'
term_keys BSpace Home 5 End 0
term_wait_for 'n? 51230'
term_keys Enter
term_wait_for 'Final value'
term_expect_rows 'n? 51230' '' 'SCRIPT ENDED.' 'Final value of someVar:  51230'
term_keys Enter
term_expect_status 0
term_modes_kept

term_case "the key that ends a wait starts the next entry"
term_script 'dim someVar' 'print "waiting"' 'sleep' 'input someVar'
term_run
term_wait_for 'waiting'
term_keys 7
term_wait_for '? 7'
term_keys 5 Enter
term_wait_for 'Final value'
term_expect_rows 'waiting' '? 75' '' 'SCRIPT ENDED.' 'Final value of someVar:  75'
term_keys Enter
term_expect_status 0
term_modes_kept

term_case "Esc clears the entry"
term_script 'dim someVar = 3' 'input someVar'
term_run
term_wait_for '?'
term_keys 4 4 Escape
sleep 0.3
term_keys 6 Enter
term_wait_for 'Final value'
term_expect_rows '? 6' '' 'SCRIPT ENDED.' 'Final value of someVar:  6'
term_keys Enter
term_expect_status 0
term_modes_kept
