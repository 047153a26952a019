#!/bin/sh
# One stage of `make test`:  run_stage.sh NAME "PROGRAMS" "COMMANDS"
# Says which stage runs, skips it with the reason when one of the programs it
# needs is missing, and ends with the stage's outcome and time in seconds.
name=$1
programs=$2
commands=$3
for program in $programs; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "== $name: skipped: $program is not installed"
    exit 0
  fi
done
echo "== $name"
start=$(date +%s)
sh -c "$commands"
status=$?
seconds=$(($(date +%s) - start))
case $status in
  0) echo "== $name: passed in $seconds s" ;;
  77) echo "== $name: skipped (the reason is above)"; status=0 ;;
  *) echo "== $name: FAILED in $seconds s" ;;
esac
exit $status
