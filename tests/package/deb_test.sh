#!/bin/sh
# The Debian package as its user meets it: `make package` builds it, its
# control fields and file list are read, dpkg installs it on this machine,
# examples/c and examples/embed are built against /usr (the CMake package,
# the static library's target, pkg-config with plain compiler lines) and run
# with the Python example and zopl-demo, their output compared; then dpkg
# removes it again and no file of it may be left behind.
# It changes /usr, so it runs only on a CI machine (CI=true), as root, and
# never where a zopl package is installed already.
# Usage: deb_test.sh SOURCE_DIR CXX CXXFLAGS
# Exit status 77 (skipped) otherwise, or when dpkg, dpkg-deb, make, cmake,
# pkg-config or readelf is missing.
set -eu
source=$1 cxx=$2 cxxflags=${3:-}

skip() {
  echo "skipped: $*"
  exit 77
}
[ "${CI:-}" = true ] || skip "it installs a package in /usr: only on a CI machine (CI=true)"
[ "$(id -u)" = 0 ] || skip "dpkg -i needs root"
for tool in dpkg dpkg-deb make cmake cpack pkg-config readelf; do
  command -v $tool >/dev/null 2>&1 || skip "$tool is not installed"
done
case $(dpkg-query -W -f='${db:Status-Status}' zopl 2>/dev/null) in
'' | not-installed | config-files) ;;
*) skip "a zopl package is installed already; it is left alone" ;;
esac

work=$(mktemp -d)
examples=/usr/share/doc/zopl/examples
. "$source/tests/package/hosts.sh"
installed=false
# A failure on the way leaves the machine as it found it.
cleanup() {
  if $installed; then
    dpkgLocked --purge zopl >&2 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# Only what the package puts under /usr may serve the hosts.
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH LD_LIBRARY_PATH ZOPL_LIBRARY MAKEFLAGS MAKELEVEL MFLAGS

make -C "$source" --no-print-directory package JOBS=2 >"$work/package.log" 2>&1 || {
  cat "$work/package.log"
  fail "make package"
}
set -- "$source"/build/package/zopl_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "make package made no single build/package/zopl_*.deb: $*"; fi
deb=$1
echo "$deb: $(wc -c <"$deb") bytes"

# dpkg, waiting while another one (an apt run) holds its lock.
dpkgLocked() { # arguments...
  waited=0
  until dpkg "$@" >"$work/dpkg.log" 2>&1; do
    if ! grep -q 'lock' "$work/dpkg.log" || [ $waited -ge 300 ]; then
      cat "$work/dpkg.log"
      return 1
    fi
    echo "dpkg $1: another dpkg holds the lock; waiting"
    sleep 10
    waited=$((waited + 10))
  done
}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zopl ] || fail "the package is named $(field Package)"
version=$(field Version)
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
for name in Maintainer Section Priority Description; do
  [ -n "$(field $name)" ] || fail "no $name field"
done
for dependency in libc6 libstdc++6; do
  field Depends | grep -q "$dependency" || fail "Depends: $(field Depends) lacks $dependency"
done

# Every file lies under /usr and belongs to root.
dpkg-deb -c "$deb" >"$work/contents"
awk '{ print $6 }' "$work/contents" | sed -e 's|^\./||' -e 's|/$||' >"$work/paths"
if grep -v '^usr' "$work/paths"; then fail "files outside /usr"; fi
if awk '$2 != "root/root"' "$work/contents" | grep .; then fail "files not owned by root"; fi
libdir=$(sed -n 's|^\(usr/lib.*\)/libzopl\.a$|\1|p' "$work/paths")
[ -n "$libdir" ] || fail "the package has no libzopl.a"
soname=libzopl.so.${version%.*}
doc=usr/share/doc/zopl
for file in usr/bin/zopl usr/bin/zopl-demo usr/bin/zopl-lsp \
  usr/include/zopl/zopl.h usr/include/zopl/zopl_types.h usr/include/zopl/zopl_c.h usr/include/zopl/export.h \
  usr/include/zopl/version.h \
  "$libdir/libzopl.so" "$libdir/$soname" "$libdir/libzopl.so.$version" \
  "$libdir/cmake/zopl/zoplConfig.cmake" "$libdir/cmake/zopl/zoplConfigVersion.cmake" \
  "$libdir/cmake/zopl/zoplTargets.cmake" "$libdir/pkgconfig/zopl.pc" \
  usr/share/man/man1/zopl.1 usr/share/man/man1/zopl-demo.1 usr/share/man/man1/zopl-lsp.1 "$doc/LICENSE" "$doc/CHANGELOG.md" \
  "$doc/examples/someScript5.zopl" "$doc/examples/embed/main.cpp" "$doc/examples/embed_loop/main.cpp" \
  "$doc/examples/c/main.c" "$doc/examples/c/CMakeLists.txt" "$doc/examples/python/run_script.py"; do
  grep -qxF "$file" "$work/paths" || fail "the package has no /$file"
done

# dpkg on a trimmed system (a container's path-exclude) leaves out the
# documentation and the manual pages; these come along all the same.
installed=true
dpkgLocked -i --path-include="/$doc/*" --path-include='/usr/share/man/man1/zopl*' "$deb" ||
  fail "dpkg -i"
dpkg -L zopl >"$work/owned"
echo "installed $(field Package) $version: $(grep -c . "$work/owned") paths"

readelf -d "/$libdir/libzopl.so.$version" | grep -q "SONAME.*\[$soname\]" || fail "the soname is not $soname"
for program in zopl zopl-demo zopl-lsp; do
  if readelf -d "/usr/bin/$program" | grep -Eq 'RPATH|RUNPATH'; then
    fail "/usr/bin/$program carries a run-time search path"
  fi
done
/usr/bin/zopl --version | grep -qxF "zopl $version" || fail "zopl --version does not say $version"
/usr/bin/zopl-lsp --version | grep -qxF "zopl-lsp $version" || fail "zopl-lsp --version does not say $version"
[ "$(pkg-config --modversion zopl)" = "$version" ] || fail "pkg-config finds zopl $(pkg-config --modversion zopl)"

# The hosts, against /usr: zopl::zopl is the shared library, zopl::zopl_static
# the static one.
cmakeHost c "$examples/c" c_host c
cmakeHost embed "$examples/embed" embed embed
loadsLibzopl "$work/c/c_host" || fail "c_host does not load libzopl.so"
cOnlyHost c_static zopl::zopl_static
if loadsLibzopl "$work/c_static/c_only"; then fail "c_static loads libzopl.so"; fi
# shellcheck disable=SC2119 # the shared library: no --static
pkgConfigHosts
loadsLibzopl "$work/c_pc" || fail "c_pc does not load libzopl.so"
# ctypes.util.find_library finds it through the loader's cache.
pythonHost

# zopl-demo's page tells where its script is installed; it runs from a copy.
if command -v man >/dev/null 2>&1; then
  MANWIDTH=200 man zopl-demo 2>/dev/null | col -b >"$work/zopl-demo.txt" || true
else
  cp /usr/share/man/man1/zopl-demo.1 "$work/zopl-demo.txt"
fi
grep -qF "$examples/someScript5.zopl" "$work/zopl-demo.txt" ||
  fail "zopl-demo.1 does not name $examples/someScript5.zopl"
cp -R "$examples" "$work/examples"
(cd "$work/examples" && printf '42\n' | /usr/bin/zopl-demo >"$work/demo.out") || fail "zopl-demo: exit status $?"
grep -q 'Final value of someVar: *42' "$work/demo.out" || {
  cat "$work/demo.out"
  fail "zopl-demo did not run someScript5.zopl"
}
echo "zopl-demo ran the copy of $examples/someScript5.zopl"

# Removed, the package leaves none of its files, and none of its folders
# that no other package has.
dpkgLocked -r zopl || fail "dpkg -r zopl"
case $(dpkg-query -W -f='${db:Status-Status}' zopl 2>/dev/null) in
not-installed | config-files) ;;
*) fail "zopl is $(dpkg-query -W -f='${db:Status-Status}' zopl) after dpkg -r" ;;
esac
# Whether a package besides zopl has the path (dpkg -S: "a, b: path"; zopl
# still names its folders that dpkg -r could not remove).
others() { # path
  dpkg -S "$1" </dev/null 2>/dev/null | awk -F': ' '!/^diversion/ {
    n = split($1, owners, ", ")
    for (i = 1; i <= n; i++) if (owners[i] !~ /^zopl(:|$)/) print owners[i]
  }' | grep -q .
}
left=""
while IFS= read -r path; do
  [ "$path" != /. ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    others "$path" || left="$left $path"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left="$left $path"
  fi
done <"$work/owned"
[ -z "$left" ] || fail "left behind after dpkg -r zopl:$left"
ldconfig=$(command -v ldconfig || echo /sbin/ldconfig)
if "$ldconfig" -p | grep -q libzopl; then fail "the loader's cache still names libzopl"; fi
dpkgLocked --purge zopl || fail "dpkg --purge zopl"
installed=false
echo "removed: no file of the package left behind"
