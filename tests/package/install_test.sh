#!/bin/sh
# Installs the build to a fresh prefix and uses it as a host would: builds the
# examples against the installed CMake package, and once more with pkg-config
# and a plain compiler line, runs them and compares their output; then reads
# the installed man page of zopl and finds every option of `zopl --help` in it.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR CXX CXXFLAGS
# Exit status 77 (skipped) when cmake or pkg-config is missing.
set -eu
build=$1 source=$2 cxx=$3 cxxflags=${4:-}
here=$source/tests/package

for tool in cmake pkg-config; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The output of a program beside what it should be; @VERSION@ stands for the
# installed package's version.
compare() { # name expected-file actual-file
  sed "s/@VERSION@/$version/" "$2" >"$work/$1.expected"
  diff -u "$work/$1.expected" "$3" || fail "$1: output differs"
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install"
}

libdir=lib
[ -d "$prefix/lib" ] || libdir=$(cd "$prefix" && ls -d lib* | head -n 1)
for file in include/zopl/zopl.h include/zopl/export.h include/zopl/version.h bin/zopl-demo \
  $libdir/cmake/zopl/zoplConfig.cmake $libdir/cmake/zopl/zoplConfigVersion.cmake \
  $libdir/pkgconfig/zopl.pc share/doc/zopl/LICENSE; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
[ -e "$prefix/$libdir/libzopl.a" ] || [ -e "$prefix/$libdir/libzopl.so" ] || fail "no libzopl"
# What is not in include/zopl stays private.
[ -z "$(find "$prefix/include" -type f ! -path '*/include/zopl/*')" ] || fail "private headers installed"

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
version=$(pkg-config --modversion zopl)
# A shared libzopl is found at run time through the prefix.
export LD_LIBRARY_PATH="$prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

for example in embed embed_loop; do
  cmake -S "$source/examples/$example" -B "$work/$example" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" >"$work/$example.log" 2>&1 &&
    cmake --build "$work/$example" >>"$work/$example.log" 2>&1 || {
    cat "$work/$example.log"
    fail "$example: building against the CMake package"
  }
  "$work/$example/$example" >"$work/$example.out" || fail "$example: exit status $?"
  compare "$example" "$here/$example.out" "$work/$example.out"
done

# shellcheck disable=SC2046 # the flags are words of their own
"$cxx" $cxxflags -std=c++20 -o "$work/embed_pc" "$source/examples/embed/main.cpp" \
  $(pkg-config --cflags --libs zopl) || fail "embed: building with pkg-config"
"$work/embed_pc" >"$work/embed_pc.out" || fail "embed (pkg-config): exit status $?"
compare embed_pc "$here/embed.out" "$work/embed_pc.out"

page=$prefix/share/man/man1/zopl.1
if [ -x "$prefix/bin/zopl" ] && [ -f "$page" ] && command -v man >/dev/null 2>&1; then
  MANWIDTH=120 man -l "$page" 2>"$work/man.err" | col -b >"$work/man.txt" || true
  [ -s "$work/man.txt" ] || { cat "$work/man.err"; fail "man -l zopl.1 shows nothing"; }
  options=$("$prefix/bin/zopl" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u)
  [ -n "$options" ] || fail "zopl --help names no option"
  for option in $options; do
    grep -q -- "$option" "$work/man.txt" || fail "zopl.1 does not show $option"
  done
  echo "zopl.1 shows every option:" $options
else
  echo "note: zopl or its man page is not installed, or man is missing; the page was not read"
fi
echo "installed to a fresh prefix; the examples built and ran against it"
