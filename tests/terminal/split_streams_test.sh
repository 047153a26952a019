#!/bin/sh
# Each standard stream is judged on its own: a terminal on input is a
# console for input (raw mode, the line editor, a final wait that waits for
# a key) whatever output is; a terminal too dumb to drive still gets no byte
# that acts as a control sequence.
. "$(dirname "$0")/tmux_lib.sh"

term_start 40 10
# The program with its standard output sent to out.txt.
printf 'exec "$@" > out.txt\n' >"$TERM_DIR/to_file.sh"

term_case "output to a file, the keyboard on the terminal"
term_script 'dim someVar' 'input "n"; someVar' 'print "got"; someVar'
ZOPL_EMULATOR="sh to_file.sh $ZOPL_EMULATOR" term_run
tries=100
until [ "$(stty -g -F "$(term_tmux display -p -t "$TERM_PANE" '#{pane_tty}')")" != "$(cat "$TERM_DIR/before")" ]; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || term_fail "the entry did not take the terminal into raw mode"
  sleep 0.05
done
term_keys 1 2 Left 9 Enter
# The final wait waits for its key: once the report is written the program
# waits in it.
term_wait_file_holds out.txt 'Final value of someVar:  192'
term_wait_in_poll "the final wait did not wait for a key"
term_keys x
term_expect_status 0
term_modes_kept
# The prompt and the entry's line end go to the output; the echo does not.
printf 'n? \r\ngot192\r\n\r\nSCRIPT ENDED.\r\nFinal value of someVar:  192\r\n' >"$TERM_DIR/expected"
cmp -s "$TERM_DIR/expected" "$TERM_DIR/out.txt" ||
  term_fail "the file holds: $(od -c "$TERM_DIR/out.txt" | head -n 5)"

term_case "input from a file, output on the terminal"
printf 'exec "$@" < in.txt\n' >"$TERM_DIR/from_file.sh"
printf '42\n' >"$TERM_DIR/in.txt"
term_script 'dim someVar' 'input "n"; someVar' 'print "got"; someVar'
ZOPL_EMULATOR="sh from_file.sh $ZOPL_EMULATOR" term_run
# The entry shows no "? " for a stream (the statement's own text "n" stays),
# and the final wait cannot wait for a key.
term_expect_status 0
term_modes_kept
term_expect_rows 'ngot42' '' 'SCRIPT ENDED.' 'Final value of someVar:  42'

term_case "TERM=dumb: a title change and the alternate screen come out as glyphs"
printf 'print "\033]2;changed\007\033[?1049h\033[?25l\033[?7lbytes"\n' >"$TERM_DIR/someScript5.zopl"
title=$(term_tmux display -p -t "$TERM_PANE" '#{pane_title}')
ZOPL_EMULATOR="env TERM=dumb $ZOPL_EMULATOR" term_run
term_wait_for 'bytes'
term_keys x
term_expect_status 0
term_modes_kept
[ "$(term_tmux display -p -t "$TERM_PANE" '#{pane_title} #{alternate_on}')" = "$title 0" ] ||
  term_fail "the title or the alternate screen changed"
term_wait_for 'SCRIPT ENDED.'
