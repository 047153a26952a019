#!/bin/sh
# zopl draws from the row the terminal's cursor is on, as a shell's commands
# write: the shell's rows above stay, output at the bottom scrolls them into
# the history, cls clears the whole screen, and the next prompt follows the
# output. Keys typed before the terminal's answer stay for the entry; a
# terminal that does not answer, or a keyboard that is not that terminal,
# gets the whole screen. Each ending with the terminal as it was.
. "$(dirname "$0")/tmux_lib.sh"

if [ -z "$ZOPL" ]; then
  echo "skipped: zopl is not built"
  exit 77
fi

# As term_run, for shell commands (run first) and then zopl with the given
# arguments, on a cleared screen. Returns once zopl runs, or once the file
# APPEND_WAIT is there.
append_run() {
  before=$1
  shift
  rm -f "$TERM_DIR/status" "$TERM_DIR/after" "$TERM_DIR/pid"
  term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}' >"$TERM_DIR/flags.before"
  cat >"$TERM_DIR/run.sh" <<SCRIPT
trap : INT
stty -g > before
$before
HOME=$TERM_DIR XDG_STATE_HOME= sh -c 'echo \$\$ > pid; exec "\$@"' run ${APPEND_WRAPPER:-} "$ZOPL" $*
echo \$? > status.new
stty -g > after
mv status.new status
SCRIPT
  term_launch "${APPEND_WAIT:-pid}"
}

# The screen from its top row, trailing blanks dropped and the blank rows
# at its end left out, against the arguments.
append_screen_is() {
  term_screen | sed 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$TERM_DIR/rows.seen"
  printf '%s\n' "$@" >"$TERM_DIR/rows.expected"
  if ! cmp -s "$TERM_DIR/rows.seen" "$TERM_DIR/rows.expected"; then
    diff "$TERM_DIR/rows.expected" "$TERM_DIR/rows.seen" >&2
    term_fail "the screen's rows differ"
  fi
}

append_ends_with_prompt() {
  term_expect_status 0
  term_modes_kept
  term_wait_row "$1" '$'
}

term_start 30 8

term_case "output goes under the shell's rows, and the next prompt under it"
printf 'print "hi"\n' >"$TERM_DIR/hi.zopl"
append_run 'seq 3' hi.zopl
append_ends_with_prompt 5
append_screen_is '$ sh run.sh' 1 2 3 hi '$'
[ "$(term_tmux display -p -t "$TERM_PANE" '#{cursor_x} #{cursor_y}')" = "2 5" ] ||
  term_fail "the cursor is not after the prompt"

term_case "output that reaches the bottom scrolls the shell's rows into the history"
printf 'print "line %s"\n' $(seq 10) >"$TERM_DIR/lines.zopl"
append_run 'seq 3' lines.zopl
append_ends_with_prompt 7
seen=$(term_screen -S - | sed 's/ *$//' | grep . | tr '\n' '|')
[ "$seen" = '$ sh run.sh|1|2|3|line 1|line 2|line 3|line 4|line 5|line 6|line 7|line 8|line 9|line 10|$|' ] ||
  term_fail "history and screen hold '$seen'"

term_case "cls clears the whole screen, the shell's rows too"
printf '%s\n' 'print "a"' 'cls' 'print "b"' >"$TERM_DIR/cls.zopl"
append_run 'seq 3' cls.zopl
append_ends_with_prompt 1
append_screen_is b '$'

term_case "text on the cursor's row stays before the output"
append_run 'printf abc' hi.zopl
append_ends_with_prompt 2
append_screen_is '$ sh run.sh' abchi '$'

term_case "keys typed before the terminal answers go to the entry"
printf '%s\n' 'dim n' 'input "n"; n' 'print "got "; n' >"$TERM_DIR/entry.zopl"
# Typed before zopl runs, while the shell waits: the terminal echoes them.
rm -f "$TERM_DIR/typed" "$TERM_DIR/waiting"
APPEND_WAIT=waiting append_run 'seq 2; echo > waiting; until [ -e typed ]; do sleep 0.05; done' \
  entry.zopl
term_type '42'
term_keys Enter
term_wait_row 3 '42'
touch "$TERM_DIR/typed"
term_wait_for 'got 42'
append_ends_with_prompt 6
append_screen_is '$ sh run.sh' 1 2 42 'n? 42' 'got 42' '$'

term_case "the prompt follows the shell's rows"
append_run 'seq 2'
term_wait_for '>'
term_type 'print "p"'
term_keys Enter
term_wait_for 'p'
term_keys C-d
append_ends_with_prompt 6
append_screen_is '$ sh run.sh' 1 2 '> print "p"' p '>' '$'

term_case "output to /dev/tty is the same terminal"
append_run 'seq 3' hi.zopl '> /dev/tty'
append_ends_with_prompt 5
append_screen_is '$ sh run.sh' 1 2 3 hi '$'

term_case "a keyboard that is not the terminal: the whole screen"
append_run 'seq 3' hi.zopl '< /dev/null'
append_ends_with_prompt 1
append_screen_is hi '$'
term_history | grep -qx '3 *' || term_fail "the shell's rows are not in the history"

term_case "a terminal that does not answer: the whole screen"
if command -v python3 >/dev/null 2>&1; then
  APPEND_WRAPPER="python3 $(dirname "$(realpath "$0")")/silent_terminal.py" append_run 'seq 3' hi.zopl
  append_ends_with_prompt 1
  append_screen_is hi '$'
  term_history | grep -qx '3 *' || term_fail "the shell's rows are not in the history"
else
  echo "   left out: python3 is not installed"
fi
