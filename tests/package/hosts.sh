# Sourced by install_test.sh and deb_test.sh: builds the example hosts of an
# installed zopl as their authors would, runs them and compares what they
# print with tests/package/NAME.out, where @VERSION@ stands for the
# installed version.
# The caller sets source (the repository), work (a scratch folder), cxx and
# cxxflags (the C++ compiler and flags of the build under test), examples
# (the installed examples folder) and, before the first comparison, version.
# shellcheck shell=sh disable=SC2154

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The C compiler that goes with the C++ one: gcc with g++, clang with
# clang++, cc with c++.
case $(basename "$cxx") in
*clang++*) cc=$(echo "$cxx" | sed 's/clang++/clang/') ;;
*g++*) cc=$(echo "$cxx" | sed 's/g++/gcc/') ;;
*c++) cc=${cxx%c++}cc ;;
*) cc=cc ;;
esac
command -v "$cc" >/dev/null 2>&1 || cc=cc
# What a C host needs of the C++ flags: the sanitizers', whose run-time
# libraries an instrumented libzopl calls.
cflags=""
for flag in $cxxflags; do
  case $flag in
  -fsanitize* | -fno-sanitize* | -fno-omit-frame-pointer) cflags="$cflags $flag" ;;
  esac
done

# The output of a program beside what it should be.
compare() { # name expected-file actual-file
  sed "s/@VERSION@/$version/" "$2" >"$work/$1.expected"
  diff -u "$work/$1.expected" "$3" || fail "$1: output differs"
}

# Runs a host and compares its output with tests/package/EXPECTED.out.
runHost() { # name expected command...
  run_name=$1 run_expected=$2
  shift 2
  "$@" >"$work/$run_name.out" || fail "$run_name: exit status $?"
  compare "$run_name" "$source/tests/package/$run_expected.out" "$work/$run_name.out"
  echo "$run_name: printed what $run_expected.out holds"
}

# A host's folder built with CMake and find_package(zopl), then run.
cmakeHost() { # name folder program expected cmake-arguments...
  host_name=$1 host_folder=$2 host_program=$3 host_expected=$4
  shift 4
  {
    cmake -S "$host_folder" -B "$work/$host_name" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_C_FLAGS="$cflags" "$@" &&
      cmake --build "$work/$host_name"
  } >"$work/$host_name.log" 2>&1 || {
    cat "$work/$host_name.log"
    fail "$host_name: building against the CMake package"
  }
  runHost "$host_name" "$host_expected" "$work/$host_name/$host_program"
}

# examples/c/main.c in a CMake project of C alone, linking the target given:
# the C++ runtime that a static libzopl needs there comes from its target.
cOnlyHost() { # name target cmake-arguments...
  c_name=$1 c_target=$2
  shift 2
  mkdir -p "$work/${c_name}_source"
  cat >"$work/${c_name}_source/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(zopl_c_only_host LANGUAGES C)
find_package(zopl 0.1 REQUIRED)
add_executable(c_only $examples/c/main.c)
target_link_libraries(c_only PRIVATE $c_target)
EOF
  cmakeHost "$c_name" "$work/${c_name}_source" c_only c "$@"
}

# examples/c with the C compiler and examples/embed with the C++ one, each on
# a plain line with the flags `pkg-config [--static]` gives, then run.
pkgConfigHosts() { # [--static]
  # shellcheck disable=SC2046,SC2086 # the flags are words of their own
  "$cc" $cflags -std=c11 -Wall -Wextra -pedantic -Werror -o "$work/c_pc" "$examples/c/main.c" \
    $(pkg-config --cflags --libs "$@" zopl) || fail "c: building with $cc and pkg-config $*"
  runHost c_pc c "$work/c_pc"
  # shellcheck disable=SC2046,SC2086
  "$cxx" $cxxflags -std=c++20 -o "$work/embed_pc" "$examples/embed/main.cpp" \
    $(pkg-config --cflags --libs "$@" zopl) || fail "embed: building with pkg-config $*"
  runHost embed_pc embed "$work/embed_pc"
}

# examples/python through ctypes, libzopl found as the environment says.
pythonHost() {
  if ! command -v python3 >/dev/null 2>&1; then
    echo "note: python3 is not installed; the Python example did not run"
    return 0
  fi
  runHost python python python3 "$examples/python/run_script.py"
}

# Whether a program loads a shared libzopl (readelf: its NEEDED entries).
loadsLibzopl() { # program
  readelf -d "$1" | grep -q 'NEEDED.*\[libzopl\.so'
}
