#!/bin/sh
# Installs the build to a fresh prefix and uses it as a host would: builds the
# installed examples against the CMake package, and once more with pkg-config
# and plain compiler lines (the C host with the C compiler driver), runs them
# and the Python example and compares their output; reads the installed man
# page of zopl and finds every option of `zopl --help` in it; installs the
# programs alone; and removes the install by its manifest.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR CXX CXXFLAGS
# Exit status 77 (skipped) when cmake or pkg-config is missing.
set -eu
build=$1 source=$2 cxx=$3 cxxflags=${4:-}

for tool in cmake pkg-config; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
# cmake --install writes its manifests into the build folder: those of the
# developer's own install, which uninstalls by them, are put back.
manifests="install_manifest.txt install_manifest_programs.txt"
for manifest in $manifests; do
  [ ! -f "$build/$manifest" ] || cp "$build/$manifest" "$work/saved_$manifest"
done
restore() {
  for manifest in $manifests; do
    if [ -f "$work/saved_$manifest" ]; then
      cp "$work/saved_$manifest" "$build/$manifest"
    else
      rm -f "$build/$manifest"
    fi
  done
  rm -rf "$work"
}
trap restore EXIT
prefix=$work/prefix
examples=$prefix/share/doc/zopl/examples
. "$source/tests/package/hosts.sh"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install"
}

libdir=lib
[ -d "$prefix/lib" ] || libdir=$(cd "$prefix" && ls -d lib* | head -n 1)
for file in include/zopl/zopl.h include/zopl/zopl_types.h include/zopl/zopl_c.h include/zopl/export.h include/zopl/version.h \
  bin/zopl-demo bin/zopl-lsp $libdir/cmake/zopl/zoplConfig.cmake $libdir/cmake/zopl/zoplConfigVersion.cmake \
  $libdir/pkgconfig/zopl.pc share/doc/zopl/LICENSE share/doc/zopl/CHANGELOG.md \
  share/doc/zopl/editors.md share/doc/zopl/examples/someScript5.zopl share/doc/zopl/examples/c/main.c \
  share/doc/zopl/examples/python/run_script.py; do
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
  cmakeHost "$example" "$examples/$example" "$example" "$example" -DCMAKE_PREFIX_PATH="$prefix"
done
cmakeHost c "$examples/c" c_host c -DCMAKE_PREFIX_PATH="$prefix"
cOnlyHost c_only zopl::zopl -DCMAKE_PREFIX_PATH="$prefix"

# A C host links a static libzopl with the C compiler driver and what
# `pkg-config --static` adds (the C++ runtime); a shared one needs nothing more.
soname=libzopl.so.${version%.*}
if [ -e "$prefix/$libdir/libzopl.so" ]; then
  pkgConfigHosts
  [ -e "$prefix/$libdir/$soname" ] || fail "no $soname"
  ZOPL_LIBRARY=$prefix/$libdir/$soname pythonHost
else
  pkgConfigHosts --static
  echo "note: libzopl is static here; the shared build's run (package.exported_symbols) runs the Python example"
fi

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

# Just the programs: what runs them, and nothing a host builds with.
cmake --install "$build" --prefix "$work/programs" --component programs >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install --component programs"
}
for file in bin/zopl bin/zopl-demo bin/zopl-lsp share/man/man1/zopl.1 share/man/man1/zopl-demo.1 \
  share/man/man1/zopl-lsp.1; do
  [ -e "$work/programs/$file" ] || fail "--component programs: not installed: $file"
done
for file in include $libdir/cmake $libdir/pkgconfig $libdir/libzopl.a $libdir/libzopl.so share/doc; do
  [ ! -e "$work/programs/$file" ] || fail "--component programs installs $file"
done
LD_LIBRARY_PATH=$work/programs/$libdir "$work/programs/bin/zopl" --version >"$work/programs.out" ||
  fail "zopl of --component programs: exit status $?"
grep -qF "$version" "$work/programs.out" || fail "zopl --version does not say $version"
# The installed language server starts, answers and ends as an editor expects.
lspMessage() {
  printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"
}
{
  lspMessage '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
  lspMessage '{"jsonrpc":"2.0","id":2,"method":"shutdown"}'
  lspMessage '{"jsonrpc":"2.0","method":"exit"}'
} | LD_LIBRARY_PATH=$work/programs/$libdir "$work/programs/bin/zopl-lsp" >"$work/lsp.out" ||
  fail "zopl-lsp of --component programs: exit status $?"
grep -qF '"serverInfo":{"name":"zopl-lsp","version":"'"$version"'"}' "$work/lsp.out" ||
  fail "zopl-lsp did not answer initialize: $(cat "$work/lsp.out")"

# The manifest of the full install names every file it put in place.
xargs rm <"$build/install_manifest.txt" || fail "removing the files of install_manifest.txt"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after removing the files of install_manifest.txt: $left"
echo "installed to a fresh prefix; the examples built and ran against it; the programs installed alone"
