#!/bin/sh
# What zopl-demo draws on a real terminal: output and wrapping, rows scrolled
# into the terminal's history, cls, control bytes as glyphs, and the terminal
# handed back as it was after the final key.
. "$(dirname "$0")/tmux_lib.sh"

term_start 20 8

term_case "long rows wrap at the pane's width and the report follows"
term_script 'print "hello"' 'print "abcdefghijklmnopqrstuvwxyz"' 'print "open";' 'dim someVar = 7'
term_run
term_wait_for 'Final value'
term_expect_rows hello abcdefghijklmnopqrst uvwxyz open "SCRIPT ENDED." "Final value of someV" "ar:  7" ""

term_case "the program waits for the final key, then ends with 0 and the modes as before"
sleep 0.3
term_running || term_fail "ended before the final key"
term_keys x
term_expect_status 0
term_modes_kept

term_case "rows that scroll off the top are in the terminal's history, in order, once each"
lines="L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L12"
for l in $lines; do echo "print \"$l\""; done >"$TERM_DIR/someScript5.zopl"
term_run
term_wait_for 'SCRIPT ENDED.'
seen=$(term_screen -S - | grep -E '^L[0-9]+ *$' | tr -d ' ' | tr '\n' ' ')
[ "$seen" = "$lines " ] || term_fail "history and screen hold '$seen'"
term_keys Enter
term_expect_status 0
term_modes_kept

term_case "cls leaves only what comes after it"
term_script 'print "old"' 'print "rows"' 'cls' 'print "new"'
term_run
term_wait_for 'SCRIPT ENDED.'
term_expect_rows new '' 'SCRIPT ENDED.' 'someVar does not exi' 'st!' ''
term_keys Space
term_expect_status 0

term_case "control bytes and bytes past 126 show as the console's glyphs"
# ESC, form feed, 1, DEL and 0x82 inside a quoted text.
term_script "$(printf 'print "a\033b\014c\001d\177e\202f"')"
term_run
term_wait_for 'SCRIPT ENDED.'
term_expect_rows 'a←b♀c☺d⌂eéf'
term_keys Enter
term_expect_status 0
term_modes_kept
