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

# Makes the pane COLUMNS x ROWS and waits until its terminal has that size,
# which tmux gives it a moment after it answers; from then on the program
# in the pane has its SIGWINCH, before any key sent after this.
resize_to() {
  term_tmux resize-window -t "$TERM_PANE" -x "$1" -y "$2"
  tty=$(term_tmux display -p -t "$TERM_PANE" '#{pane_tty}')
  tries=$((TERM_WAIT_SECONDS * 20))
  until [ "$(stty -F "$tty" size 2>/dev/null)" = "$2 $1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "the terminal never became $1 x $2"
    sleep 0.05
  done
}

# Three rows, a wait for a key, then thirty rows and the report: 37 rows
# in all with the row the final wait stands on, or 35 when the terminal
# kept only the last two of the first four.
resize_script() {
  printf 'dim someVar = 7\n' >"$TERM_DIR/someScript5.zopl"
  printf 'print "a %s"\n' 1 2 3 >>"$TERM_DIR/someScript5.zopl"
  printf 'sleep\n' >>"$TERM_DIR/someScript5.zopl"
  printf 'print "b %s"\n' $(seq 30) >>"$TERM_DIR/someScript5.zopl"
}

# After output that overflows the grown terminal, it shows the last 25
# rows: b 10 at its top, the report on its last rows.
resize_expect_full_screen() {
  term_wait_row 23 'Final value of someVar:  7'
  term_wait_row 0 'b 10'
  term_expect_rows 'b 10' 'b 11' 'b 12'
  term_expect_rows 'b 30' '' 'SCRIPT ENDED.' 'Final value of someVar:  7'
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

term_case "output after the terminal grew scrolls through all its rows"
resize_to 80 5
resize_script
term_run
term_wait_for 'a 3'
resize_to 80 25
term_keys Space
resize_expect_full_screen

term_case "zopl's output, drawn from the shell's row, follows the terminal as it grows"
if [ -n "$ZOPL" ]; then
  resize_to 80 5
  resize_script
  rm -f "$TERM_DIR/status" "$TERM_DIR/after" "$TERM_DIR/pid"
  term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}' >"$TERM_DIR/flags.before"
  cat >"$TERM_DIR/run.sh" <<SCRIPT
trap : INT
stty -g > before
sh -c 'echo \$\$ > pid; exec "\$@"' run $ZOPL_EMULATOR "$ZOPL" --trace someScript5.zopl 2> errors
echo \$? > status.new
stty -g > after
mv status.new status
SCRIPT
  term_launch pid
  term_wait_for 'a 3'
  # The terminal grows while the run waits for its key.
  tries=$((TERM_WAIT_SECONDS * 20))
  until grep -qF 'someScript5.zopl:5: sleep' "$TERM_DIR/errors" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "the run never reached its wait"
    sleep 0.05
  done
  resize_to 80 25
  term_keys Space
  term_expect_status 0
  term_modes_kept
  # The shell's line, three rows, thirty rows and the shell's next prompt:
  # the last 25 of those 35 rows.
  term_wait_row 24 '$'
  term_wait_row 0 'b 7'
  term_expect_rows 'b 7' 'b 8'
  term_expect_rows 'b 29' 'b 30' '$'
fi

term_case "after a storm of sizes down to one row, output fills the terminal from its top"
resize_script
term_run
term_wait_for 'a 3'
for rows in 2 1 2 1 2 25; do
  resize_to 80 "$rows"
done
term_keys Space
resize_expect_full_screen
