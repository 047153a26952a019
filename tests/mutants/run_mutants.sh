#!/bin/sh
# run_mutants.sh [PATCH...]: puts each deliberate fault of tests/mutants/
# (or the patches named) into the committed code, one at a time, in a
# scratch worktree of its own; builds the debug preset, runs its tests as
# the debug stage does, and the terminal stage's tmux tests against the same
# build where tmux is there, and tells whether they caught it (a fault in
# the Windows code alone: the Windows build under Wine). The table,
# with the counts of caught and missed, goes to standard output and to
# build/mutants.txt of the calling tree (make mutants). Not part of make
# test: run it before a change to a fast path, a state or a wait lands.
# JOBS (3) builds, TEST_JOBS (4) runs the tests.
set -u
jobs=${JOBS:-3}
test_jobs=${TEST_JOBS:-4}
root=$(git rev-parse --show-toplevel) || exit 2
cd "$root" || exit 2
[ $# -gt 0 ] || set -- tests/mutants/*.patch
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zopl-mutants-XXXXXX")
tree=$scratch/tree
trap 'cd "$root"; git worktree remove --force "$tree" 2>/dev/null; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP
git worktree add --quiet --detach "$tree" HEAD || exit 2

runTests() {
  ctest --preset debug -j "$test_jobs" >"$scratch/ctest.log" 2>&1
}

# A fault in the Windows code alone (files in windows/ folders) is built for
# Windows and run under Wine, as the windows stage does; the unchanged code's
# Windows build is made and checked the first time one comes.
windowsOnly() {
  files=$(git apply --numstat "$1" | cut -f 3)
  [ -n "$files" ] && ! echo "$files" | grep -qv '/windows/'
}
windowsReady=""
buildWindows() {
  make --no-print-directory windows JOBS="$jobs" >"$scratch/build.log" 2>&1
}
# The tmux tests are left out: in the scratch tree terminal.entry and
# terminal.screen fail under Wine even on the unchanged code.
runWindowsTests() {
  sh tests/windows/run_tests.sh "$test_jobs" -LE terminal >"$scratch/ctest.log" 2>&1
}
prepareWindows() {
  [ -n "$windowsReady" ] && return "$windowsReady"
  windowsReady=1
  command -v wine >/dev/null && command -v x86_64-w64-mingw32-g++-posix >/dev/null || return 1
  echo "mutants: building the unchanged code for Windows"
  if ! buildWindows || ! runWindowsTests; then
    tail -n 20 "$scratch/build.log" "$scratch/ctest.log"
    echo "mutants: the unchanged code's Windows build fails its tests" >&2
    return 1
  fi
  windowsReady=0
}

cd "$tree" || exit 2
echo "mutants: building the unchanged code ($(git rev-parse --short HEAD))"
if ! { cmake --preset debug >/dev/null && cmake --build --preset debug -j "$jobs" >"$scratch/build.log" 2>&1; }; then
  tail -n 20 "$scratch/build.log"
  echo "mutants: the unchanged code does not build" >&2
  exit 2
fi
if ! runTests; then
  grep -A 20 'tests FAILED' "$scratch/ctest.log"
  echo "mutants: the unchanged code fails its tests" >&2
  exit 2
fi

table=$scratch/table
printf '%-36s %-8s %s\n' mutant result "tests that failed" >"$table"
missed=0
caught=0
unapplied=0
for patch in "$@"; do
  # A fault may be named alone: plain_run_misses_a_stop.
  [ -f "$root/$patch" ] || patch=tests/mutants/$(basename "$patch" .patch).patch
  name=$(basename "$patch" .patch)
  build="cmake --build --preset debug -j $jobs"
  run=runTests
  if windowsOnly "$root/$patch"; then
    if ! prepareWindows; then
      printf '%-36s %-8s %s\n' "$name" "?" "no Windows build to run under Wine" >>"$table"
      unapplied=$((unapplied + 1))
      continue
    fi
    build=buildWindows
    run=runWindowsTests
  fi
  if ! git apply "$root/$patch"; then
    printf '%-36s %-8s %s\n' "$name" "?" "does not apply" >>"$table"
    unapplied=$((unapplied + 1))
    continue
  fi
  if ! $build >"$scratch/build.log" 2>&1; then
    printf '%-36s %-8s %s\n' "$name" caught "does not build" >>"$table"
    caught=$((caught + 1))
  elif $run; then
    printf '%-36s %-8s %s\n' "$name" MISSED "-" >>"$table"
    missed=$((missed + 1))
  else
    failed=$(sed -n '/tests FAILED:/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p' "$scratch/ctest.log")
    count=$(echo "$failed" | grep -c .)
    printf '%-36s %-8s %s\n' "$name" caught "$count: $(echo "$failed" | head -n 3 | tr '\n' ' ')" >>"$table"
    caught=$((caught + 1))
  fi
  git apply -R "$root/$patch"
  echo "mutants: $name done"
done
echo "$# run: $caught caught, $missed missed, $unapplied do not apply" >>"$table"
cat "$table"
mkdir -p "$root/build"
cp "$table" "$root/build/mutants.txt"
[ "$missed" -eq 0 ] && [ "$unapplied" -eq 0 ]
