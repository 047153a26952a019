#!/bin/sh
# What zopl-demo draws on a real terminal: output and wrapping, rows scrolled
# into the terminal's history, cls, control bytes as glyphs, and the terminal
# handed back as it was after the final key.
# Runs under Wine too, for zopl-demo.exe; the cases Wine's console cannot
# show say why they are left out.
. "$(dirname "$0")/tmux_lib.sh"

# The program waits at its report until a key comes, then ends with 0 and
# leaves the terminal's modes as they were.
ends_on_the_final_key() {
  term_wait_in_poll "ended before the final key"
  term_keys x
  term_expect_status 0
  term_modes_kept
}

wraps_and_waits_for_the_final_key() {
  term_case "long rows wrap at the pane's width; the report follows; the final key ends it"
  term_wine_leaves_out "Wine's console draws the row after a full one over it on the terminal" &&
    return
  long=$(printf 'abcdefghijklmnopqrstuvwxyz%.0s' 1 2 3 4 | cut -c "1-$((TERM_COLUMNS + 6))")
  term_script 'print "hello"' "print \"$long\"" 'print "open";' 'dim someVar = 7'
  term_run
  term_wait_for 'SCRIPT ENDED.'
  term_expect_rows hello "$(echo "$long" | cut -c "1-$TERM_COLUMNS")" \
    "$(echo "$long" | cut -c "$((TERM_COLUMNS + 1))-")" open "SCRIPT ENDED."
  term_wait_for 'Final value of someV'
  ends_on_the_final_key
}

waits_for_the_final_key() {
  term_case "the program shows its report, waits for the final key, then ends with 0"
  term_script 'print "hello"' 'print "open";' 'dim someVar = 7'
  term_run
  term_wait_for 'Final value'
  term_expect_rows hello open "SCRIPT ENDED."
  ends_on_the_final_key
}

scrolls_into_the_history() {
  term_case "rows that scroll off the top are in the terminal's history, in order, once each"
  term_wine_leaves_out "Wine's console scrolls its own buffer and sends no rows to the history" &&
    return
  lines="L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L12"
  for l in $lines; do echo "print \"$l\""; done >"$TERM_DIR/someScript5.zopl"
  term_run
  term_wait_for 'SCRIPT ENDED.'
  seen=$(term_screen -S - | grep -E '^L[0-9]+ *$' | tr -d ' ' | tr '\n' ' ')
  [ "$seen" = "$lines " ] || term_fail "history and screen hold '$seen'"
  term_settle
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

cls_clears() {
  term_case "cls leaves only what comes after it"
  term_script 'print "old"' 'print "rows"' 'cls' 'print "new"'
  term_run
  term_wait_for 'SCRIPT ENDED.'
  term_expect_rows new '' 'SCRIPT ENDED.'
  term_screen | grep -qx 'old *' && term_fail "'old' is still on the screen after cls"
  term_settle
  term_keys Space
  term_expect_status 0
}

shows_control_bytes_as_glyphs() {
  term_case "control bytes and bytes past 126 show as the console's glyphs"
  term_wine_leaves_out "Wine passes the bytes of the cells to the terminal raw" && return
  # ESC, form feed, 1, DEL and 0x82 inside a quoted text.
  term_script "$(printf 'print "a\033b\014c\001d\177e\202f"')"
  term_run
  term_wait_for 'SCRIPT ENDED.'
  term_expect_rows 'a←b♀c☺d⌂eéf'
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

term_start 20 8
term_cases wraps_and_waits_for_the_final_key waits_for_the_final_key scrolls_into_the_history cls_clears \
  shows_control_bytes_as_glyphs
