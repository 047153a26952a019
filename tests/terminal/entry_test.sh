#!/bin/sh
# Keyboard entries of zopl-demo on a real terminal: an entry edited with the
# editing keys, a key that ends a wait and is carried into the next entry,
# Esc, and answers pasted ahead, each ending with the terminal as it was.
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
  # A 6 that came with the Escape would make it Alt+6: the next key goes
  # once the Escape alone has cleared the entry.
  term_wait_cursor_row '?'
  term_keys 6 Enter
  term_wait_for 'Final value'
  term_expect_rows '? 6' '' 'SCRIPT ENDED.' 'Final value of someVar:  6'
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

answers_typed_ahead() {
  term_case "answers pasted ahead of their entries all arrive, in order"
  term_wine_leaves_out "a paste this long into Wine's console is untried" && return
  # More keys than the key buffer and the terminal reader hold together.
  count=320
  term_script 'dim someVar' 'print "waiting"' 'sleep'
  seq "$count" | sed 's/.*/input someVar/' >>"$TERM_DIR/someScript5.zopl"
  term_run
  term_wait_for 'waiting'
  term_settle
  term_type "$(seq "$count" | tr '\n' '\r')"
  term_wait_for 'Final value'
  term_expect_rows "? $count" '' 'SCRIPT ENDED.' "Final value of someVar:  $count"
  term_history | grep -x '? [0-9]*' | sed 's/^? //' >"$TERM_DIR/answers.seen"
  term_screen | grep -x '? [0-9]*' | sed 's/^? //' >>"$TERM_DIR/answers.seen"
  seq "$count" | cmp -s - "$TERM_DIR/answers.seen" || term_fail "the entries did not get 1 to $count in order"
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

term_start 30 8
term_cases edits_an_entry edits_with_home_and_end carries_the_key_of_a_wait esc_clears_the_entry \
  answers_typed_ahead
