#!/bin/sh
# The terminal goes away under a program that ignores SIGHUP (nohup): its end
# of input counts as the console closing, and the program ends instead of
# waiting for a key for ever. Without a thread to be had (a process limit of
# one), entries and Ctrl+C still work.
. "$(dirname "$0")/tmux_lib.sh"

term_start 40 10
printf 'trap "" HUP\nexec "$@"\n' >"$TERM_DIR/nohup.sh"

term_case "SIGHUP ignored, the pane closed during the final wait"
term_script 'print "waiting"'
ZOPL_EMULATOR="sh nohup.sh $ZOPL_EMULATOR" term_run
term_wait_for 'waiting'
pid=$(term_pid)
term_tmux kill-pane -t "$TERM_PANE"
term_wait_gone 5 || term_fail "still waiting for a key 5 s after its terminal went"

# Root is not held to a process limit, so as root the runs without threads
# are the user nobody's. Nobody may not be able to enter the build's folder
# (a clone in a home of mode 700): it runs a copy of the program, and of the
# libraries it needs that nobody cannot read, from a folder of this test's in
# /tmp that nobody can enter but not change. The leak checker needs a thread
# of its own at exit.
noThreads="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
noThreadsDemo=$ZOPL_DEMO
noThreadsDir=""
trap 'term_cleanup; [ -z "$noThreadsDir" ] || rm -rf "$noThreadsDir"' EXIT

# Makes the copy and tries it as nobody; fails with the reason in $why.
no_threads_as_nobody() {
  why="setpriv is not installed"
  command -v setpriv >/dev/null 2>&1 || return 1
  nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
  why="no folder of its own in /tmp for nobody"
  noThreadsDir=$(mktemp -d /tmp/zopl-nobody.XXXXXX) || return 1
  run=$noThreadsDir/run
  chmod 711 "$noThreadsDir" && mkdir -m 755 "$run" || return 1
  noThreadsDemo=$run/$(basename "$ZOPL_DEMO")
  why="the program could not be copied to $run"
  cp "$ZOPL_DEMO" "$noThreadsDemo" && chmod 755 "$noThreadsDemo" || return 1
  libraries=""
  if command -v ldd >/dev/null 2>&1; then
    for library in $(ldd "$ZOPL_DEMO" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }'); do
      $nobody test -r "$library" && continue
      libraries="$run/lib"
      { [ -d "$libraries" ] || mkdir -m 755 "$libraries"; } && cp "$library" "$libraries/" &&
        chmod 644 "$libraries/$(basename "$library")" || return 1
    done
  fi
  noThreads="env -C $run ${libraries:+LD_LIBRARY_PATH=$libraries${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}} $noThreads $nobody"
  # A try of the cases' own chain (setpriv still has root's powers when it
  # starts prlimit, which has nobody's alone): where nobody cannot run the
  # copy (a mount of /tmp without exec, say), these runs are left out.
  why="nobody cannot run the copy in $run"
  printf 'print "ready"\n' >"$run/someScript5.zopl" && chmod 644 "$run/someScript5.zopl" || return 1
  $noThreads prlimit --nproc=1 $ZOPL_EMULATOR "$noThreadsDemo" </dev/null >"$TERM_DIR/ready" 2>&1 &&
    grep -q ready "$TERM_DIR/ready"
}

if [ "$(id -u)" = 0 ] && ! no_threads_as_nobody; then
  echo "-- no thread to be had: left out, as root without a way to run as nobody: $why"
  exit 0
fi
noThreads="$noThreads prlimit --nproc=1"

# Runs the script just written with no thread to be had.
no_threads_run() {
  [ -z "$noThreadsDir" ] || install -m 644 "$TERM_DIR/someScript5.zopl" "$noThreadsDir/run/"
  ZOPL_DEMO=$noThreadsDemo ZOPL_EMULATOR="$noThreads $ZOPL_EMULATOR" term_run
}

# The running program is held to one process, and is not root's, whom the
# limit does not hold (where /proc tells).
no_threads_held() {
  limits=/proc/$(term_pid)/limits
  [ -r "$limits" ] || return 0
  grep -Eq '^Max processes +1 +' "$limits" || term_fail "not held to one process: $(grep '^Max processes' "$limits")"
  uid=$(awk '$1 == "Uid:" { print $2 }' "/proc/$(term_pid)/status")
  [ "$uid" != 0 ] || term_fail "run as root, whom a process limit does not hold"
}

entry_without_threads() {
  term_case "no thread to be had: an entry works"
  term_script 'dim someVar' 'input "n"; someVar'
  no_threads_run
  term_wait_for 'n?'
  no_threads_held
  term_keys 4 2 Enter
  term_wait_for 'Final value of someVar:  42'
  term_keys Enter
  term_expect_status 0
  term_modes_kept
}

ctrl_c_without_threads() {
  term_case "no thread to be had: Ctrl+C ends the program"
  term_script 'print "waiting"' 'sleep'
  no_threads_run
  term_wait_for 'waiting'
  no_threads_held
  term_keys C-c
  term_expect_status 130
  term_modes_kept
}

term_start 40 10
term_cases entry_without_threads ctrl_c_without_threads
