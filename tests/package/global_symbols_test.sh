#!/bin/sh
# Every name libzopl defines for the linker lies inside namespace zopl, so
# that a host linking it meets no name of ours in its own. The exceptions are
# the C++ runtime's own: the weak copies of the standard library's templates
# and inline functions, which the linker folds with the host's.
# Usage: global_symbols_test.sh LIBRARY (libzopl.a or libzopl.so)
# Exit status 77 (skipped) when nm is missing.
set -eu
library=$1

if ! command -v nm >/dev/null 2>&1; then
  echo "skipped: nm is not installed"
  exit 77
fi

# Mangled names: any special-name prefixes (vtable, typeinfo, guard
# variable, thunk, a local static's enclosing function), then the first
# namespace of the name.
prefixes='(T[VTIS]|GV|Thn?[0-9]+_|Tvn?[0-9]+_n?[0-9]+_|Z)*'
# The C interface's functions are plain names with the prefix zopl_.
ours="^_Z${prefixes}N[rVKOR]*4zopl|^zopl_[A-Za-z0-9_]+\$"
runtime="^_Z${prefixes}N?[rVKOR]*(S[tabsiod]|9__gnu_cxx)|^_Z(nw|na|dl|da)|^__gxx_personality_v0\$"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The defined external symbols as "name type", the archive's member lines
# dropped. The references that exception handling keeps (DW.ref.) and the
# sanitizers' markers of a variable are named after what they stand for.
nm -gP --defined-only "$library" >"$work/nm" || {
  echo "FAIL: nm $library" >&2
  exit 1
}
awk 'NF >= 2 && length($2) == 1 { print $1, $2 }' "$work/nm" |
  sed -E 's/^(DW\.ref\.|__odr_asan_gen_)//' | sort -u >"$work/symbols"
[ -s "$work/symbols" ] || {
  echo "FAIL: $library defines no symbol" >&2
  exit 1
}

# Weak definitions (W, V, u) may be the runtime's; every other one must be ours.
awk '$2 == "W" || $2 == "V" || $2 == "u" { print $1 }' "$work/symbols" |
  grep -Ev "$ours|$runtime" >"$work/foreign" || true
awk '$2 != "W" && $2 != "V" && $2 != "u" { print $1 }' "$work/symbols" |
  grep -Ev "$ours" >>"$work/foreign" || true

if [ -s "$work/foreign" ]; then
  echo "FAIL: $library defines names outside namespace zopl:" >&2
  c++filt <"$work/foreign" | sort -u >&2
  exit 1
fi
echo "$(wc -l <"$work/symbols") defined names, all in namespace zopl or the C++ runtime's"
