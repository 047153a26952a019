#!/bin/sh
# zopl with its trace or its output in a pipe whose reader goes away (head
# -1): the next write fails, and zopl ends by SIGPIPE, as a filter does, with
# the terminal handed back first: the same stty -g (echo, canonical mode),
# the cursor shown, autowrap on, and the shell usable after it.
. "$(dirname "$0")/tmux_lib.sh"

if [ -z "$ZOPL" ]; then
  echo "skipped: zopl is not built"
  exit 77
fi

# Runs the pipeline's first part (zopl, with the arguments given; the part
# after '|' is the reader, head -1, whose end the test waits for), keeping
# zopl's status, the modes and the reader's pid in files.
pipe_run() {
  rm -f "$TERM_DIR/status" "$TERM_DIR/after" "$TERM_DIR/pid" "$TERM_DIR/reader"
  term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}' >"$TERM_DIR/flags.before"
  cat >"$TERM_DIR/run.sh" <<SCRIPT
trap : INT
stty -g > before
{ sh -c 'echo \$\$ > pid; exec "\$@"' run "$ZOPL" $1; echo \$? > status.new; } |
  sh -c 'echo \$\$ > reader; exec head -1'
stty -g > after
mv status.new status
SCRIPT
  term_type 'clear'
  term_keys Enter
  term_type 'sh run.sh'
  term_keys Enter
  term_wait_file pid
  term_wait_file reader
}

# Waits until the reader, head -1, has taken its line and gone.
pipe_reader_gone() {
  reader=$(cat "$TERM_DIR/reader")
  tries=$((TERM_WAIT_SECONDS * 20))
  while kill -0 "$reader" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "head -1 did not end"
    sleep 0.05
  done
}

# The shell takes a command after the run.
pipe_shell_usable() {
  term_type 'echo "still $((6 * 7))"'
  term_keys Enter
  term_wait_for 'still 42'
}

term_start 60 12
# A script that prints, waits for a key and prints again.
printf '%s\n' 'print "one"' 'sleep' 'print "two"' 'print "three"' >"$TERM_DIR/waits.zopl"

term_case "the trace to head -1, the output to the terminal"
pipe_run '--trace waits.zopl 2>&1 >/dev/tty'
term_wait_for 'one'
pipe_reader_gone
term_keys Space
term_expect_status $((128 + 13))
term_modes_kept
term_screen | grep -q 'two' && term_fail "the script went on after the trace could not be written"
pipe_shell_usable

term_case "the output to head -1, the keys from the terminal"
pipe_run 'waits.zopl'
pipe_reader_gone
term_wait_for 'one'
term_keys Space
term_expect_status $((128 + 13))
term_modes_kept
pipe_shell_usable
