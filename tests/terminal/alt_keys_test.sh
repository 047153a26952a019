#!/bin/sh
# Alt with a key on xterm's default settings sends the key's byte with its
# top bit set, which would type a letter: while the terminal is drawn on,
# "meta sends escape" (ESC [ ? 1036 h) is on, and every way out turns it off
# again (ESC [ ? 1036 l): the end, a signal that ends the program, a stop.
# tmux sends Alt as ESC and the key anyway; what the program sends the
# terminal is read from the pane's output (pipe-pane).
. "$(dirname "$0")/tmux_lib.sh"

# The pane's output from here on goes to the file "bytes".
alt_capture() {
  : >"$TERM_DIR/bytes"
  term_tmux pipe-pane -t "$TERM_PANE" "cat >> '$TERM_DIR/bytes'"
}

# The settings of "meta sends escape" the output made, in order, as h and l.
alt_settings() {
  tr '\033' E <"$TERM_DIR/bytes" | grep -ao 'E\[?1036[hl]' | sed 's/.*\(.\)$/\1/' | tr -d '\n'
}

# Waits until the output has made the settings given (h and l, in order).
alt_settings_are() {
  tries=$((TERM_WAIT_SECONDS * 20))
  until [ "$(alt_settings)" = "$1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "meta sends escape set '$(alt_settings)', not '$1'"
    sleep 0.05
  done
}

term_start 40 10

term_case "Alt with a digit in an entry types nothing, and the end hands the setting back"
term_script 'dim someVar' 'input "n"; someVar'
alt_capture
term_run
term_wait_for 'n?'
alt_settings_are h
term_keys 1 2 M-3 4 Enter
term_wait_for 'Final value of someVar:  124'
term_keys Enter
term_expect_status 0
term_modes_kept
alt_settings_are hl

term_case "a signal that ends the program hands the setting back"
term_script 'print "waiting"' 'sleep'
alt_capture
term_run
term_wait_for 'waiting'
alt_settings_are h
kill -s TERM "$(term_pid)"
term_expect_status 143
term_modes_kept
alt_settings_are hl

term_case "a stop hands the setting back, the continue takes it again"
term_script 'dim someVar' 'input "n"; someVar' 'print "got"; someVar'
alt_capture
term_type 'clear; stty -g > before; sh -c '"'"'echo $$ > pid; exec "$0"'"'"' "$ZOPL_DEMO"'
rm -f "$TERM_DIR/pid"
term_keys Enter
term_wait_file pid
term_wait_for 'n?'
term_keys 1 2
term_wait_for 'n? 12'
term_keys C-z
term_wait_for 'Stopped'
alt_settings_are hl
term_type 'fg'
term_keys Enter
term_wait_for 'n? 12'
alt_settings_are hlh
term_keys Enter
term_wait_for 'got12'
term_keys Enter
term_wait_gone 10 || term_fail "the program did not end"
alt_settings_are hlhl
# Written whole under another name, so that the wait sees all of it or nothing.
term_type 'stty -g > after.new && mv after.new after'
term_keys Enter
term_wait_file after
cmp -s "$TERM_DIR/before" "$TERM_DIR/after" ||
  term_fail "stty -g differs after the run: before $(cat "$TERM_DIR/before"), after $(cat "$TERM_DIR/after")"

if [ -n "$ZOPL" ]; then
  term_case "zopl's prompt sets it and hands it back"
  # term_run starts the demo: this runs zopl instead, with no FILE.
  printf 'exec "%s"\n' "$ZOPL" >"$TERM_DIR/prompt.sh"
  alt_capture
  ZOPL_EMULATOR="env HOME=$TERM_DIR XDG_STATE_HOME= sh prompt.sh" term_run
  term_wait_for '>'
  alt_settings_are h
  term_keys C-d
  term_expect_status 0
  term_modes_kept
  alt_settings_are hl
fi
