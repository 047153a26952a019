#!/bin/sh
# A terminal resized while an entry waits for its key: later edits land in
# the entry where it now stands, in the new size, and the value read is the
# one shown.
. "$(dirname "$0")/tmux_lib.sh"

term_start 40 30

term_case "a smaller terminal, then a narrower and taller one, during one entry"
# Twenty rows of output put the entry below the bottom of the smaller size.
printf 'print "row %s"\n' $(seq 20) >"$TERM_DIR/someScript5.zopl"
printf 'dim someVar\ninput "n"; someVar\n' >>"$TERM_DIR/someScript5.zopl"
term_run
term_wait_for 'n?'
term_keys 1 2 3
term_wait_for 'n? 123'
term_tmux resize-window -t "$TERM_PANE" -x 40 -y 15
# The screen follows the terminal: the entry stays on its bottom row.
tries=200
until [ "$(term_screen | head -n 1)" = "row 7" ]; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || term_fail "the screen did not follow the smaller size"
  sleep 0.05
done
term_keys Left 9
term_wait_for 'n? 1293'
term_tmux resize-window -t "$TERM_PANE" -x 30 -y 20
term_keys Home 7
term_wait_for 'n? 71293'
term_keys Enter
term_wait_for 'Final value of someVar:  71293'
term_keys Enter
term_expect_status 0
term_modes_kept

term_case "lower and back during an entry, then narrow and back: the entry stands on one row"
term_tmux resize-window -t "$TERM_PANE" -x 80 -y 25
printf 'print "row %s"\n' $(seq 20) >"$TERM_DIR/someScript5.zopl"
printf 'dim someVar\ninput "n"; someVar\n' >>"$TERM_DIR/someScript5.zopl"
term_run
term_wait_for 'n?'
term_keys 1 2 3 4 5
term_wait_for 'n? 12345'
# Each size is taken before the next: the screen shows it.
term_tmux resize-window -t "$TERM_PANE" -x 80 -y 10
term_wait_row 9 'n? 12345'
term_tmux resize-window -t "$TERM_PANE" -x 80 -y 25
term_wait_row 0 'row 12'
term_keys Home 9 End 8
term_wait_for 'n? 9123458'
term_tmux resize-window -t "$TERM_PANE" -x 6 -y 25
term_wait_row 9 'n? 912'
term_tmux resize-window -t "$TERM_PANE" -x 80 -y 25
# The cells the narrow size cut off come back without a key.
term_wait_row 9 'n? 9123458'
term_keys 7
term_wait_for 'n? 91234587'
[ "$(term_screen | grep -c 'n?')" = 1 ] || term_fail "the entry is on the screen more than once"
term_keys Enter
term_wait_for 'Final value of someVar:  91234587'
term_keys Enter
term_expect_status 0
term_modes_kept
