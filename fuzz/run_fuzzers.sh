#!/bin/sh
# run_fuzzers.sh BUILD SECONDS: runs each fuzzer of BUILD/bin for SECONDS,
# first over the inputs kept in fuzz/corpus/<target>/ (earlier finds and
# seeds), then on new inputs, which go to BUILD/corpus/<target>/.
# A crash fails the run; its input is copied into fuzz/corpus/<target>/, so
# that it is committed with the fix and every later run tries it first.
build=$1
seconds=$2
status=0
for fuzzer in "$build"/bin/fuzz_*; do
  target=${fuzzer##*/fuzz_}
  kept=fuzz/corpus/$target
  found=$build/corpus/$target
  crashes=$build/crashes/$target
  log=$build/$target.log
  mkdir -p "$kept" "$found" "$crashes"
  echo "fuzz_$target: $seconds s"
  # An input that takes more than -timeout seconds is a hang, and fails as a crash does.
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$crashes/" "$found" "$kept" >"$log" 2>&1; then
    tail -n 1 "$log"
    continue
  fi
  status=1
  tail -n 40 "$log"
  for input in "$crashes"/*; do
    [ -f "$input" ] || continue
    cp "$input" "$kept/"
    echo "fuzz_$target: FAILED; the input is now $kept/${input##*/}"
  done
  rm -f "$crashes"/*
done
exit $status
