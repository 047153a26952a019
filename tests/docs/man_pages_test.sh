#!/bin/sh
# The manual pages format without a warning, and zopl.1 describes every
# option that `zopl --help` lists.
docs=$(dirname "$0")/../../docs
if ! command -v groff >/dev/null 2>&1; then
  echo "skipped: groff is not installed"
  exit 77
fi
status=0
for page in "$docs/zopl.1" "$docs/zopl-demo.1"; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAILED: $page: $warnings" >&2
    status=1
  fi
done
if [ -n "$ZOPL" ]; then
  text=$(groff -man -Tutf8 "$docs/zopl.1" 2>/dev/null | col -b)
  for option in $("$ZOPL" --help | grep -o -- '--[a-z]*' | sort -u); do
    if ! printf '%s\n' "$text" | grep -qF -- "$option"; then
      echo "FAILED: zopl.1 does not describe $option" >&2
      status=1
    fi
  done
fi
exit $status
