#!/bin/sh
# zopl on a real terminal: lines typed at its prompt run at once and keep
# their variables, "end" and Ctrl+D leave, and a trace shows the line a run
# waits on; each ending with the terminal as it was.
. "$(dirname "$0")/tmux_lib.sh"

if [ -z "$ZOPL" ]; then
  echo "skipped: zopl is not built"
  exit 77
fi

# As term_run, for zopl with the given arguments and its standard error in
# the file "errors" of the test's folder (or, with runner_errors empty, on
# the terminal).
runner_errors='2> errors'
runner_run() {
  rm -f "$TERM_DIR/status" "$TERM_DIR/after" "$TERM_DIR/pid" "$TERM_DIR/errors"
  term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}' >"$TERM_DIR/flags.before"
  cat >"$TERM_DIR/run.sh" <<SCRIPT
trap : INT
stty -g > before
HOME=$TERM_DIR XDG_STATE_HOME= sh -c 'echo \$\$ > pid; exec "\$@"' run $ZOPL_EMULATOR "$ZOPL" $* $runner_errors
echo \$? > status.new
stty -g > after
mv status.new status
SCRIPT
  term_tmux clear-history -t "$TERM_PANE"
  term_type 'sh run.sh'
  term_keys Enter
  term_wait_file pid
}

# Types a line at the prompt and ends it with Enter. tmux takes a ';' that
# ends an argument for its own command separator, so a final one is sent
# escaped, as a key of its own.
runner_line() {
  case $1 in
  *\;)
    term_type "${1%;}"
    term_keys '\;'
    ;;
  *) term_type "$1" ;;
  esac
  term_keys Enter
}

term_start 60 12

term_case "typed lines run at once, and a declared variable stays"
runner_run
term_wait_for '>'
runner_line 'dim x = 42'
runner_line 'print "x is "; x'
term_wait_for 'x is 42'
runner_line 'prin "nothing"'
runner_line 'print "open";'
term_wait_for 'open'
runner_line 'end'
term_expect_status 0
term_modes_kept
term_expect_rows '> dim x = 42' '> print "x is "; x' 'x is 42' '> prin "nothing"' \
  "  'prin' is not a statement: the line is ignored" '> print "open";' 'open' '> end'
[ ! -s "$TERM_DIR/errors" ] || term_fail "standard error: $(cat "$TERM_DIR/errors")"

term_case "Ctrl+D at an empty prompt leaves; typed text keeps it"
runner_run
term_wait_for '>'
term_type 'dim a'
term_wait_for '> dim a'
term_keys C-d
term_keys BSpace BSpace BSpace BSpace BSpace
# The Backspaces after the Ctrl+D emptied the line: the prompt took both.
term_wait_cursor_row '>'
term_wait_in_poll "Ctrl+D on a line with text ended the prompt"
term_keys C-d
term_expect_status 0
term_modes_kept

term_case "input at the prompt reads from the keyboard"
runner_run
term_wait_for '>'
runner_line 'dim n'
runner_line 'input "n"; n'
term_wait_for 'n?'
runner_line '17'
runner_line 'print n'
term_wait_for '17'
term_keys C-d
term_expect_status 0
term_modes_kept
term_expect_rows '> dim n' '> input "n"; n' 'n? 17' '> print n' '17'

term_case "Ctrl+C ends the line running, or drops the line typed, and the prompt stays"
rm -f "$TERM_DIR/.zopl_history"
runner_run
term_wait_for '>'
runner_line 'dim kept = 7'
runner_line 'sleep 100000, 1'
# The line's Enter has moved the cursor to the row under it, with no prompt:
# the program's next wait is the sleep.
term_wait_cursor_row ''
term_wait_in_poll "the sleep did not wait"
term_keys C-c
# The prompt comes back on the row under the interrupted line.
tries=$((TERM_WAIT_SECONDS * 20))
until [ "$(term_screen | sed 's/ *$//' | grep -A 1 -xF '> sleep 100000, 1' | tail -n 1)" = '>' ]; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || term_fail "no prompt on the row under the interrupted line"
  sleep 0.05
done
term_type 'print "never'
term_wait_for 'never'
term_keys C-c
term_wait_for 'never^C'
runner_line 'print "kept "; kept'
term_wait_for 'kept 7'
runner_line 'end'
term_expect_status 0
term_modes_kept
term_expect_rows '> dim kept = 7' '> sleep 100000, 1' '> print "never^C' '> print "kept "; kept' \
  'kept 7' '> end'

term_case "Up and Down recall the lines of this session and the last"
runner_run
term_wait_for '>'
term_keys Up
term_wait_for '> end'
term_keys Up
term_wait_for '> print "kept "; kept'
term_keys Enter
term_wait_for 'kept 0'
term_keys Up
term_wait_cursor_row '> print "kept "; kept'
term_keys Down
term_wait_cursor_row '>'
term_keys C-d
term_expect_status 0
term_modes_kept

term_case "a paste of a thousand lines runs every line, in order"
runner_run
term_wait_for '>'
i=1
: >"$TERM_DIR/paste"
while [ "$i" -le 1000 ]; do
  printf 'dim last = %s, n%s = %s\n' "$i" "$i" "$i" >>"$TERM_DIR/paste"
  i=$((i + 1))
done
printf '%s\n' 'print "last "; last; " n1 "; n1; " n500 "; n500' >>"$TERM_DIR/paste"
term_tmux load-buffer "$TERM_DIR/paste"
term_tmux paste-buffer -t "$TERM_PANE"
term_wait_for 'last 1000 n1 1 n500 500'
term_keys C-d
term_expect_status 0
term_modes_kept

term_case "a trace shows the line a run waits on"
printf '%s\n' 'print "before"' 'sleep' 'print "after"' >"$TERM_DIR/waits.zopl"
runner_run --trace waits.zopl
term_wait_for 'before'
tries=$((TERM_WAIT_SECONDS * 20))
until grep -qF 'waits.zopl:2: sleep' "$TERM_DIR/errors" 2>/dev/null; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || term_fail "the trace never showed the waiting line: $(cat "$TERM_DIR/errors")"
  sleep 0.05
done
grep -qF 'waits.zopl:3:' "$TERM_DIR/errors" && term_fail "the line after the wait ran early"
term_keys Space
term_wait_for 'after'
term_expect_status 0
term_modes_kept
printf '%s\n' 'waits.zopl:1: print "before"' 'waits.zopl:2: sleep' 'waits.zopl:3: print "after"' \
  >"$TERM_DIR/trace.expected"
cmp -s "$TERM_DIR/errors" "$TERM_DIR/trace.expected" ||
  term_fail "the trace: $(cat "$TERM_DIR/errors")"

term_case "a trace on the terminal the script draws on goes through its screen"
printf '%s\n' 'print "one"' 'input "Value"; v' 'prin "x"' >"$TERM_DIR/screen.zopl"
runner_errors=
runner_run --trace screen.zopl
runner_errors='2> errors'
term_wait_for 'Value?'
term_type '42'
term_wait_for 'Value? 42'
term_keys Enter
term_expect_status 0
term_modes_kept
term_screen | grep -qxF 'Value? 42' || term_fail "the entry is not on a row of its own"
term_screen | grep -qF 'screen.zopl:3: (ignored) prin "x"' || term_fail "the ignored line is not marked"

term_case "a script file runs without the demo's report or wait"
printf '%s\n' 'dim someVar = 5' 'print "v="; someVar' >"$TERM_DIR/plain.zopl"
runner_run plain.zopl
term_expect_status 0
term_modes_kept
term_wait_for 'v=5'
term_screen | grep -qF 'SCRIPT ENDED' && term_fail "the demo's report was shown"
true

term_case "a line typed twice in a row is kept once in the history"
rm -f "$TERM_DIR/.zopl_history"
runner_run
term_wait_for '>'
runner_line 'dim g = 2'
runner_line 'dim h = 1'
runner_line 'dim h = 1'
term_wait_cursor_row '>'
term_keys Up
term_wait_cursor_row '> dim h = 1'
term_keys Up
term_wait_cursor_row '> dim g = 2'
term_keys Escape
term_wait_cursor_row '>'
term_keys C-d
term_expect_status 0
term_modes_kept
[ "$(grep -c -xF 'dim h = 1' "$TERM_DIR/.zopl_history")" = 1 ] ||
  term_fail "the history file: $(cat "$TERM_DIR/.zopl_history")"

term_case "the line being typed comes back after Up and Down"
runner_run
term_wait_for '>'
term_type 'dim d'
term_wait_cursor_row '> dim d'
term_keys Up
term_wait_cursor_row '> dim h = 1'
term_keys Down
term_wait_cursor_row '> dim d'
runner_line ' = 5'
runner_line 'print "d is "; d'
term_wait_for 'd is 5'
term_keys C-d
term_expect_status 0
term_modes_kept

term_case "input in a script read from standard input reads the keys of the terminal"
printf '%s\n' 'dim n' 'input "n"; n' 'print "n is "; n' >"$TERM_DIR/asks.zopl"
runner_run - '<' asks.zopl
term_wait_for 'n?'
runner_line '17'
term_wait_for 'n is 17'
term_expect_status 0
term_modes_kept
