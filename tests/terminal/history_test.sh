#!/bin/sh
# zopl's prompt with every kind of history file a user can have: a link to a
# device, a FIFO, a huge file, a full disk, prompts sharing the file; and a
# script typed on standard input, ended by one Ctrl+D. The prompt shows at
# once each time, and the terminal is handed back as it was.
. "$(dirname "$0")/tmux_lib.sh"

if [ -z "$ZOPL" ]; then
  echo "skipped: zopl is not built"
  exit 77
fi

# As term_run, for zopl with the given arguments, its history in the test's
# folder and standard error in the file "errors". $history_limit, when set,
# is the most 512-byte blocks a file may have (a disk that fills up there);
# $history_wrapper, a command put before the program.
history_limit=
history_wrapper=
history_run() {
  rm -f "$TERM_DIR/status" "$TERM_DIR/after" "$TERM_DIR/pid" "$TERM_DIR/errors"
  term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}' >"$TERM_DIR/flags.before"
  limit=
  [ -z "$history_limit" ] || limit="trap '' XFSZ; ulimit -f $history_limit;"
  cat >"$TERM_DIR/run.sh" <<SCRIPT
trap : INT
stty -g > before
( $limit HOME=$TERM_DIR XDG_STATE_HOME= exec sh -c 'echo \$\$ > pid; exec "\$@"' run $history_wrapper $ZOPL_EMULATOR "$ZOPL" $* 2> errors )
echo \$? > status.new
stty -g > after
mv status.new status
SCRIPT
  term_tmux clear-history -t "$TERM_PANE"
  term_type 'clear; sh run.sh'
  term_keys Enter
  term_wait_file pid
}

history_file=$TERM_DIR/.zopl_history

# The most memory the run has held so far, in kB.
peak_kilobytes() {
  sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$(term_pid)/status"
}

term_start 60 12

term_case "a history that links to /dev/zero is not read, and the prompt shows"
ln -s /dev/zero "$history_file"
history_run
term_wait_for '>'
term_type 'dim a = 1'
term_keys Enter
term_keys Up
term_wait_for '> dim a = 1'
term_keys Enter C-d
term_expect_status 0
term_modes_kept
[ -L "$history_file" ] || term_fail "the link was replaced"
rm -f "$history_file"

term_case "a history that is a FIFO does not hold the prompt up; the session keeps its lines"
mkfifo "$history_file"
history_run
term_wait_for '>'
term_type 'dim b = 2'
term_keys Enter
term_keys Up
term_wait_for '> dim b = 2'
term_keys Enter C-d
term_expect_status 0
term_modes_kept
[ -p "$history_file" ] || term_fail "the FIFO was replaced"
rm -f "$history_file"

term_case "of a huge history only its end is read, and the file is cut to what is kept"
yes 'dim old = 1' | head -n 5600000 >"$history_file"
printf '%s\n' 'dim newest = 3' >>"$history_file"
history_run
term_wait_for '>'
term_keys Up
term_wait_for '> dim newest = 3'
peak=$(peak_kilobytes)
[ "$peak" -lt 40960 ] || term_fail "the prompt holds $peak kB for a 64 MB history"
term_keys Enter C-d
term_expect_status 0
term_modes_kept
[ "$(wc -l <"$history_file")" -eq 1000 ] ||
  term_fail "the file keeps $(wc -l <"$history_file") lines"
[ "$(tail -n 1 "$history_file")" = 'dim newest = 3' ] || term_fail "the newest line is gone"
rm -f "$history_file"

term_case "a line cut short by a full disk is left out whole; the next one stands alone"
printf '%s\n' 'dim first = 1' >"$history_file"
long="dim a = 1 '$(printf '%06000d' 0 | tr 0 x)"
history_limit=8
history_run
term_wait_for '>'
term_type "$long"
term_keys Enter
term_wait_for '>'
term_keys C-d
term_expect_status 0
term_modes_kept
history_limit=
history_run
term_wait_for '>'
term_type 'dim b = 2'
term_keys Enter
term_keys C-d
term_expect_status 0
term_modes_kept
printf '%s\n' 'dim first = 1' 'dim b = 2' >"$TERM_DIR/history.expected"
cmp -s "$history_file" "$TERM_DIR/history.expected" ||
  term_fail "the history: $(head -c 200 "$history_file")"
rm -f "$history_file"

term_case "each line goes to the history in one write with its line end"
if ! command -v strace >/dev/null 2>&1 || ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "   left out: strace cannot trace here"
else
  i=1
  : >"$TERM_DIR/paste"
  while [ "$i" -le 3 ]; do
    printf "dim a = %s '%05000d\n" "$i" 0 >>"$TERM_DIR/paste"
    i=$((i + 1))
  done
  # LeakSanitizer cannot look for leaks in a traced process.
  history_wrapper="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -qq -f -y -e trace=write -e signal=none -o $TERM_DIR/writes"
  history_run
  history_wrapper=
  term_wait_for '>'
  term_tmux load-buffer "$TERM_DIR/paste"
  term_tmux paste-buffer -t "$TERM_PANE"
  tries=$((TERM_WAIT_SECONDS * 20))
  until [ "$(wc -l 2>/dev/null <"$history_file")" = 3 ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || term_fail "the pasted lines never reached the history"
    sleep 0.05
  done
  term_keys C-d
  term_expect_status 0
  term_modes_kept
  cmp -s "$history_file" "$TERM_DIR/paste" || term_fail "the history is not the lines pasted"
  grep -F '.zopl_history>' "$TERM_DIR/writes" >"$TERM_DIR/history.writes"
  [ "$(grep -c ' = 5012$' "$TERM_DIR/history.writes")" = 3 ] &&
    [ "$(wc -l <"$TERM_DIR/history.writes")" = 3 ] ||
    term_fail "the writes of the history: $(cut -c 1-60,5080- "$TERM_DIR/history.writes")"
fi
rm -f "$history_file"

term_case "a script typed on standard input ends at the first Ctrl+D"
history_run -
term_type 'dim a = 5'
term_keys Enter
term_type 'print "a is "; a'
term_keys Enter
term_keys C-d
term_wait_for 'a is 5'
term_expect_status 0
term_modes_kept
true
