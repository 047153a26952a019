#!/bin/sh
# A shared libzopl exports its public interface and nothing else: every name
# in its dynamic symbol table is one that exported_symbols.txt allows. Then
# the shared build is installed and used as a host would (install_test.sh),
# so that what it exports is enough for the examples.
# Usage: exported_symbols_test.sh SOURCE_DIR BUILD_DIR CXX
# BUILD_DIR is a shared build (BUILD_SHARED_LIBS=ON); it is configured there,
# without tests, when it holds none yet, and brought up to date.
# Exit status 77 (skipped) when nm or cmake is missing.
set -eu
source=$1 build=$2 cxx=$3
here=$source/tests/package

for tool in nm cmake; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=ON \
    -DZOPL_TESTS=OFF -DZOPL_WERROR=ON -DCMAKE_CXX_COMPILER="$cxx" >"$work/build.log" 2>&1 || {
    cat "$work/build.log"
    fail "configuring a shared build in $build"
  }
fi
grep -q '^BUILD_SHARED_LIBS:BOOL=ON' "$build/CMakeCache.txt" || fail "$build is not a shared build"
cmake --build "$build" -j 2 >"$work/build.log" 2>&1 || {
  cat "$work/build.log"
  fail "building $build"
}
library=$(find "$build" -maxdepth 1 -name 'libzopl.so.*' -type f | head -n 1)
[ -n "$library" ] || fail "no libzopl.so in $build"

# The public classes and functions, as the headers mark them.
classes=$(sed -En 's/^(class|struct) ZOPL_API ([A-Za-z0-9_]*).*/\2/p' "$source"/include/zopl/*.h | paste -sd '|' -)
functions=$(sed -n 's/^ZOPL_API .*[ *&]\([A-Za-z0-9_]*\)(.*/\1/p' "$source"/include/zopl/*.h |
  paste -sd '|' -)
grep -v '^#' "$here/exported_symbols.txt" |
  sed -e "s/CLASS/(${classes:-(none)})/g" -e "s/FUNCTION/(${functions:-(none)})/g" >"$work/allowed"

nm -D --defined-only -C "$library" | sed -E 's/^[0-9a-f]* *[A-Za-z] //' | sort -u >"$work/exported"
[ -s "$work/exported" ] || fail "$library exports nothing"
echo "$library exports:"
sed 's/^/  /' "$work/exported"
if grep -Ev -f "$work/allowed" "$work/exported" >"$work/foreign"; then
  echo "FAIL: $library exports names that are no public interface:" >&2
  cat "$work/foreign" >&2
  exit 1
fi

sh "$here/install_test.sh" "$build" "$source" "$cxx" "" || {
  status=$?
  [ $status -eq 77 ] || fail "the shared build, installed, does not serve a host"
  echo "note: the shared build was not installed and used (the reason is above)"
}
