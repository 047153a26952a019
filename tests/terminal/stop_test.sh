#!/bin/sh
# Ctrl+Z during an entry, then fg: the stop hands the terminal back as it
# was; the continue takes raw mode again, repaints the screen the shell wrote
# over, and the entry goes on where it was.
. "$(dirname "$0")/tmux_lib.sh"

term_start 40 10
term_script 'dim someVar' 'input "n"; someVar' 'print "got"; someVar'

term_case "Ctrl+Z during an entry restores the terminal"
# The program is the shell's job itself, as when a user types its name: the
# shell takes the terminal back only once the program has stopped.
term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}' >"$TERM_DIR/flags.before"
term_type 'stty -g > before; sh -c '"'"'echo $$ > pid; exec "$0"'"'"' "$ZOPL_DEMO"'
term_keys Enter
term_wait_file pid
term_wait_for 'n?'
term_keys 1 2
term_wait_for 'n? 12'
term_keys C-z
term_wait_for 'Stopped'
# The pane's shell is back: its own stty -g is the one from before the run.
term_type 'stty -g > stopped; clear'
term_keys Enter
term_wait_file stopped
tries=100
while term_screen | grep -q 'n?'; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || term_fail "the screen was not cleared"
  sleep 0.05
done
cmp -s "$TERM_DIR/before" "$TERM_DIR/stopped" ||
  term_fail "stopped with the terminal as $(cat "$TERM_DIR/stopped"), not $(cat "$TERM_DIR/before")"
flags=$(term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}')
[ "$flags" = "$(cat "$TERM_DIR/flags.before")" ] || term_fail "stopped with the flags $flags"

term_case "fg repaints the entry and editing goes on"
term_type 'fg'
term_keys Enter
term_wait_for 'n? 12'
term_keys Left 9 Enter
term_wait_for 'got192'
term_keys Enter
term_wait_gone 10 || term_fail "the program did not end"
term_type 'echo $? > status.new; stty -g > after; mv status.new status'
term_keys Enter
term_expect_status 0
term_modes_kept
