#!/bin/sh
# The programs and the examples are hosts like any other: they include only
# the public headers, <zopl/...>, and never a header of the library's own folders.
root=$(dirname "$0")/../..
found=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
  "$root"/host/*.cpp "$root"/examples/*/*.cpp "$root"/examples/*/*.c 2>/dev/null)
found=$found$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(runtime\|console\|engine\|embed\)/' \
  "$root"/host/*.cpp "$root"/examples/*/*.cpp 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAILED: a private header is included outside the library:" >&2
  printf '%s\n' "$found" >&2
  exit 1
fi
echo "host/ and examples/ include only <zopl/...> headers"
