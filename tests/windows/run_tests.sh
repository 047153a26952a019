#!/bin/sh
# run_tests.sh [JOBS [CTEST-ARGUMENTS...]]: runs the tests of the Windows
# build (build/windows, made by `make windows`) under Wine, through ctest.
# Wine gets a fresh prefix in a temporary folder and one wineserver for the
# whole run, started first and stopped at the end: without it every program's
# exit waits about 2 s for the server to go away.
jobs=${1:-2}
[ $# -gt 0 ] && shift
build=build/windows
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "no $build: run make windows first" >&2
  exit 1
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zopl-wine.XXXXXX")
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
stop() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

# Now and then (about one start in a few hundred) a Wine program fails before
# its first instruction, "failed to map the shared user data": the kernel's
# random placement has put something where Wine needs its fixed page. Every
# program of the run, the ones in tmux panes too, starts with that placement
# turned off (the setting passes to child processes), where setarch can.
fixed=""
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed="setarch $(uname -m) -R"
fi

wineserver -p </dev/null >/dev/null 2>&1
# The prefix is made once here, so that no test's time goes into it.
start=$(date +%s)
$fixed wine wineboot --init </dev/null >/dev/null 2>&1
echo "wine prefix ready in $(($(date +%s) - start)) s"

$fixed ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@" </dev/null
