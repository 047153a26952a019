#!/bin/sh
# run_long.sh BUILD SECONDS WORKERS [TARGET...]: deep fuzzing. Runs every
# fuzzer of BUILD/bin (or the targets named) for SECONDS each, up to WORKERS
# processes at once: the targets share them out, one each when there are
# more targets than workers, several (libFuzzer's -fork) when there are
# fewer. Each starts from fuzz/corpus/<target>/; what it grew is merged back
# there with -merge=1, which keeps only the inputs that add coverage, so the
# short stage starts from it. A crash or hang is copied there too, as the
# short stage does. Writes a table of executions, coverage and findings to
# BUILD/fuzz_long.txt and to standard output; the status is a failure when
# a target found something.
set -u
build=$1
seconds=$2
workers=$3
shift 3

if [ "${FUZZ_LONG_ONE:-}" = 1 ]; then
  # One target, run by the pool below: $1 is the target, $2 its workers.
  target=$1
  fuzzer=$build/bin/fuzz_$target
  kept=fuzz/corpus/$target
  grown=$build/long/corpus/$target
  crashes=$build/long/crashes/$target
  log=$build/long/$target.log
  rm -rf "$grown" "$crashes"
  mkdir -p "$kept" "$grown" "$crashes"
  fork=
  [ "$2" -gt 1 ] && fork="-fork=$2"
  "$fuzzer" $fork -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$grown" "$kept" >"$log" 2>&1
  # Forked jobs keep their inputs in a folder of their own, merged at the end
  # into the first one; crashes stay where -artifact_prefix put them.
  "$fuzzer" -merge=1 "$kept" "$grown" >"$build/long/$target.merge.log" 2>&1
  # A slow unit only tells of a slow moment (a machine busy with other
  # work); it is neither a finding nor kept.
  for input in "$crashes"/crash-* "$crashes"/leak-* "$crashes"/timeout-* "$crashes"/oom-*; do
    [ -f "$input" ] && cp "$input" "$kept/"
  done
  # The last status line: "#executions ... cov: N ft: N ...".
  status=$(grep -E '^#[0-9]+' "$log" | grep 'cov:' | tail -n 1)
  executions=$(grep -E '^stat::number_of_executed_units:' "$log" | tail -n 1 | awk '{print $2}')
  [ -n "$executions" ] || executions=$(echo "$status" | sed -E 's/^#([0-9]+).*/\1/')
  cov=$(echo "$status" | sed -nE 's/.*cov: ([0-9]+).*/\1/p')
  ft=$(echo "$status" | sed -nE 's/.*ft: ([0-9]+).*/\1/p')
  findings=$(find "$crashes" -type f ! -name 'slow-unit-*' | wc -l)
  kept_count=$(find "$kept" -type f | wc -l)
  printf '%s %s %s %s %s %s\n' "$target" "${executions:-?}" "${cov:-?}" "${ft:-?}" \
    "$findings" "$kept_count" >"$build/long/$target.row"
  exit 0
fi

if [ $# -eq 0 ]; then
  for fuzzer in "$build"/bin/fuzz_*; do set -- "$@" "${fuzzer##*/fuzz_}"; done
fi
count=$#
each=$((workers / count))
[ "$each" -ge 1 ] || each=1
parallel=$((workers / each))
mkdir -p "$build/long"
echo "fuzz-long: $count targets, $seconds s each, $workers workers ($each per target)"
for target in "$@"; do rm -f "$build/long/$target.row"; done
printf '%s\n' "$@" |
  FUZZ_LONG_ONE=1 xargs -P "$parallel" -I '{}' sh "$0" "$build" "$seconds" "$workers" '{}' "$each"

report=$build/fuzz_long.txt
status=0
{
  echo "fuzz-long: $seconds s per target, $each worker(s) each, $(date -u '+%Y-%m-%d %H:%M UTC')"
  printf '%-16s %14s %8s %8s %9s %7s\n' target executions cov ft findings corpus
  for target in "$@"; do
    if [ -f "$build/long/$target.row" ]; then
      read -r name executions cov ft findings corpus <"$build/long/$target.row"
      printf '%-16s %14s %8s %8s %9s %7s\n' "$name" "$executions" "$cov" "$ft" "$findings" "$corpus"
      [ "$findings" = 0 ] || status=1
    else
      printf '%-16s %14s\n' "$target" "did not run"
      status=1
    fi
  done
} | tee "$report"
# tee's status is the pipeline's; the table decides.
grep -qE ' [1-9][0-9]* +[0-9]+$|did not run' "$report" && status=1
exit $status
