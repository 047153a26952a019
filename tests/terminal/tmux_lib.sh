# Real-terminal tests: a program in a detached tmux pane of a fixed size, on a
# tmux server of its own. Sourced by each tests/terminal/*_test.sh; see README.md.
#
#   term_start 40 10              a pane of 40 x 10 running a shell, in a fresh folder $TERM_DIR
#   term_script 'print "hi"'      writes someScript5.zopl there (one argument a line)
#   term_run                      runs $ZOPL_DEMO from the shell; the modes are kept before it
#   term_wait_for 'hi'            waits until the screen shows the text (fails after a time)
#   term_wait_in_poll 'why'       then waits until the program sleeps in its wait for input
#   term_keys 1 2 Enter           tmux key names;  term_type 'text' types it literally
#   term_wait_end                 waits for the run's status file; prints the status
#   term_modes_kept               the shell's `stty -g` and tmux's cursor flag as before the run
#   term_fail 'why'               fails the test, showing the screen
#   term_wine_leaves_out 'why' && return    in a case function: not under Wine
#
# Environment: ZOPL_DEMO, the program (set by ctest); ZOPL_EMULATOR, a command
# put before it (wine for the Windows build, with ZOPL_WINE set);
# TERM_WAIT_SECONDS (10; 30 under Wine).

if ! command -v tmux >/dev/null 2>&1; then
  echo "skipped: tmux is not installed"
  exit 77
fi

TERM_WAIT_SECONDS=${TERM_WAIT_SECONDS:-${ZOPL_WINE:+30}}
TERM_WAIT_SECONDS=${TERM_WAIT_SECONDS:-10}
TERM_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zopl-terminal.XXXXXX")
# One server per test script: its socket name is unique to the process.
TERM_SOCKET=zopl-test-$$
TERM_PANE=test:0.0
TERM_CASE=""

term_tmux() {
  tmux -L "$TERM_SOCKET" "$@"
}

term_cleanup() {
  term_tmux kill-server >/dev/null 2>&1
  rm -rf "$TERM_DIR"
}
trap term_cleanup EXIT
trap 'exit 1' INT TERM HUP

# Names the case that a later failure belongs to.
term_case() {
  TERM_CASE=$1
  echo "-- $TERM_CASE"
}

term_screen() {
  term_tmux capture-pane -p -t "$TERM_PANE" "$@"
}

term_fail() {
  echo "FAILED${TERM_CASE:+ in $TERM_CASE}: $1" >&2
  echo "---- the screen:" >&2
  term_screen -J >&2
  echo "----" >&2
  exit 1
}

# Whether the program runs under Wine (the Windows build).
term_under_wine() {
  [ -n "${ZOPL_WINE:-}" ]
}

# Leaves the current case out under Wine, saying why:
#   term_wine_leaves_out "why" && return
term_wine_leaves_out() {
  term_under_wine || return 1
  echo "   left out under Wine: $1"
}

# The shell in the pane is a plain sh with a one-character prompt, in a
# UTF-8 locale, so that glyphs come through as the program draws them.
# Under Wine the pane is 80 x 25 whatever is asked, the size of Wine's own
# console buffer, which does not follow the terminal's.
term_start() {
  TERM_COLUMNS=$1
  TERM_ROWS=$2
  if term_under_wine; then
    TERM_COLUMNS=80
    TERM_ROWS=25
  fi
  term_tmux -f /dev/null new-session -d -s test -x "$TERM_COLUMNS" -y "$TERM_ROWS" \
    "cd '$TERM_DIR' && exec env PS1='$ ' LANG=C.UTF-8 LC_ALL=C.UTF-8 sh" ||
    term_fail "tmux could not start"
  term_tmux set-option -t test status off >/dev/null
  term_tmux set-option -t test history-limit 2000 >/dev/null
  term_wait_for '$'
}

# Writes the script the demo runs, one line per argument.
term_script() {
  printf '%s\n' "$@" >"$TERM_DIR/someScript5.zopl"
}

# Runs the demo in the pane's shell. The shell keeps `stty -g` from before and
# after, and the status, in files; a trap keeps the shell itself alive when
# the terminal's Ctrl+C reaches the whole foreground group.
term_run() {
  rm -f "$TERM_DIR/status" "$TERM_DIR/after" "$TERM_DIR/pid"
  term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}' >"$TERM_DIR/flags.before"
  cat >"$TERM_DIR/run.sh" <<EOF
trap : INT
stty -g > before
sh -c 'echo \$\$ > pid; exec "\$@"' run $ZOPL_EMULATOR "$ZOPL_DEMO"
echo \$? > status.new
$(term_under_wine && term_console_host_gone_script)
stty -g > after
mv status.new status
EOF
  term_launch pid
}

# Starts run.sh in the pane's shell and waits for the file it names. The
# screen and the history are cleared first, so that no earlier run's text
# can match.
term_launch() {
  term_type 'clear'
  term_keys Enter
  tries=$((TERM_WAIT_SECONDS * 20))
  until [ "$(term_screen | grep -c .)" = 1 ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "the shell did not clear the screen"
    sleep 0.05
  done
  term_tmux clear-history -t "$TERM_PANE"
  term_type 'sh run.sh'
  term_keys Enter
  term_wait_file "$1"
}

# Under Wine the terminal is handed back by Wine's console host, a process of
# its own that lets go of the terminal a moment after the program has ended
# (seconds on a loaded machine): run.sh takes the modes once no Windows
# process is left on the terminal, or after the usual wait.
term_console_host_gone_script() {
  cat <<EOF
tries=$((TERM_WAIT_SECONDS * 20))
while ps -t "\$(tty)" -o args= | grep -q '[.]exe' && [ "\$tries" -gt 0 ]; do
  tries=\$((tries - 1))
  sleep 0.05
done
EOF
}

term_wait_file() {
  tries=$((TERM_WAIT_SECONDS * 20))
  while [ ! -s "$TERM_DIR/$1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "no file $1 after $TERM_WAIT_SECONDS s"
    sleep 0.05
  done
}

# Waits until the file of the test's folder holds the text (a fixed string).
term_wait_file_holds() {
  tries=$((TERM_WAIT_SECONDS * 20))
  until grep -qF -- "$2" "$TERM_DIR/$1" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "$1 never held '$2': $(cat "$TERM_DIR/$1" 2>/dev/null)"
    sleep 0.05
  done
}

term_pid() {
  cat "$TERM_DIR/pid"
}

term_keys() {
  term_tmux send-keys -t "$TERM_PANE" "$@"
}

term_type() {
  term_tmux send-keys -t "$TERM_PANE" -l "$1"
}

# Waits until the visible screen contains the text (a fixed string).
term_wait_for() {
  tries=$((TERM_WAIT_SECONDS * 20))
  until term_screen | grep -qF -- "$1"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "the screen never showed '$1'"
    sleep 0.05
  done
}

# The screen's rows, trailing blanks dropped, compared with the arguments
# (one a row, from the row that holds the first one; rows past the last
# argument are not compared). The program's screen starts at the top, but
# under Wine it starts below the shell's line.
# Waits until row ROW (from 0) of the screen is TEXT, trailing blanks aside.
term_wait_row() {
  tries=$((TERM_WAIT_SECONDS * 20))
  until [ "$(term_screen | sed -n "$(($1 + 1))p" | sed 's/ *$//')" = "$(printf '%s' "$2" | sed 's/ *$//')" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "row $1 never showed '$2'"
    sleep 0.05
  done
}

# Waits until the row the cursor is on is the text given, trailing blanks
# dropped.
term_wait_cursor_row() {
  tries=$((TERM_WAIT_SECONDS * 20))
  while :; do
    y=$(term_tmux display -p -t "$TERM_PANE" '#{cursor_y}')
    row=$(term_screen | sed -n "$((y + 1))p" | sed 's/ *$//')
    [ "$row" = "$1" ] && return 0
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "the cursor's row is '$row', not '$1'"
    sleep 0.05
  done
}

term_expect_rows() {
  first=$(term_screen | sed 's/ *$//' | grep -n -m 1 -xF -- "$1" | cut -d: -f1)
  term_screen | tail -n "+${first:-1}" | head -n $# | sed 's/ *$//' >"$TERM_DIR/rows.seen"
  printf '%s\n' "$@" >"$TERM_DIR/rows.expected"
  if ! cmp -s "$TERM_DIR/rows.seen" "$TERM_DIR/rows.expected"; then
    echo "rows expected, then seen:" >&2
    diff "$TERM_DIR/rows.expected" "$TERM_DIR/rows.seen" >&2
    term_fail "the screen's rows differ"
  fi
}

# The rows scrolled off the top, oldest first.
term_history() {
  term_screen -S - -E -1
}

# Waits for the run to end and prints its exit status.
term_wait_end() {
  term_wait_file status
  cat "$TERM_DIR/status"
}

term_expect_status() {
  status=$(term_wait_end)
  [ "$status" = "$1" ] || term_fail "exit status $status, not $1"
}

# The terminal as the shell had it: the same `stty -g`, the cursor shown and
# autowrap on as before the run.
term_modes_kept() {
  term_wait_file after
  cmp -s "$TERM_DIR/before" "$TERM_DIR/after" ||
    term_fail "stty -g before: $(cat "$TERM_DIR/before"), after: $(cat "$TERM_DIR/after")"
  flags=$(term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}')
  [ "$flags" = "$(cat "$TERM_DIR/flags.before")" ] ||
    term_fail "cursor and wrap flags '$flags', before the run '$(cat "$TERM_DIR/flags.before")'"
}

# Whether the run's process is still there. One that has ended but waits to
# be reaped (its parent gone with the pane, the reaper not yet there) counts
# as gone.
term_running() {
  pid=$(term_pid)
  if [ -r "/proc/$pid/stat" ]; then
    state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ]
  else
    kill -0 "$pid" 2>/dev/null
  fi
}

# Whether the run's process (its main thread) sleeps in poll() or select(),
# as the kernel shows it in /proc: the program's every wait for a key, an
# entry's keys or a time is one.
term_in_poll() {
  pid=$(term_pid)
  state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)
  [ "$state" = S ] && grep -qE 'poll|select' "/proc/$pid/wchan" 2>/dev/null
}

# Waits until the run's process sleeps in its wait for input. Called once
# the screen or the output shows the last thing the program does before the
# wait the test means (so that no earlier wait can be the one seen), it is
# the sign that the program is in that wait: a key or a signal sent now
# reaches it there, and a program that has gone on, or ended, instead fails
# the test. Under Wine the program's wait for a key is a peek at the console
# and a Sleep, which Wine spends in select(); its keys come through Wine's
# console host, so that is waited for first (term_settle).
term_wait_in_poll() {
  term_settle
  tries=$((TERM_WAIT_SECONDS * 20))
  until term_in_poll; do
    term_running || term_fail "the program ended instead of waiting: $1"
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "the program never waited: $1"
    sleep 0.05
  done
}

# Waits up to the given seconds (tenths allowed) for the process to be gone.
term_wait_gone() {
  tries=$(echo "$1" | awk '{ print int($1 * 20) }')
  while term_running; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# Whether the pane's terminal is in raw mode (no line editing, no echo).
term_pane_raw() {
  modes=$(stty -F "$(term_tmux display -p -t "$TERM_PANE" '#{pane_tty}')" -a 2>/dev/null) || return 1
  printf '%s\n' $modes | grep -qx -- -icanon && printf '%s\n' $modes | grep -qx -- -echo
}

# Under Wine the program's keys come through Wine's console host, which puts
# the terminal in raw mode once it reads it; until then the terminal echoes
# what is typed and holds it as a line. A test types only after that.
term_settle() {
  term_under_wine || return 0
  tries=$((TERM_WAIT_SECONDS * 20))
  until term_pane_raw; do
    term_running || term_fail "the program ended before Wine's console took the keys"
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "Wine's console never put the terminal in raw mode"
    sleep 0.05
  done
}

# Runs the case functions given, in order, on the one pane.
term_cases() {
  for case_function in "$@"; do
    "$case_function"
  done
}
