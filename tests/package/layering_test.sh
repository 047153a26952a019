#!/bin/sh
# The library's folders depend one way: each includes only the headers of the
# folders below it (runtime <- console <- terminal <- engine <- embed, and engine <- lsp).
# The engine speaks the public face's plain types: of include/zopl/ it reads
# zopl/zopl_types.h alone, which includes nothing of the project's.
# The engine reaches the platform's devices only through console/standard_console.h.
# A folder's code for one platform sits in <folder>/<platform>/ (posix, windows,
# web): nothing else includes its headers or the platform's own.
# The device seams (console/screen.h, byte_output.h, key_input.h) stand alone,
# and the writer, the line editor and the key reader reach devices only through them.
# Two rooms have one home each: the held output (terminal/posix/held_output.h)
# and the shown bytes (runtime/shown_bytes.h).
root=$(dirname "$0")/../..
status=0
check() {
  folder=$1
  allowed=$2
  found=$(find "$root/$folder" -name '*.h' -o -name '*.cpp' | sort | xargs grep -n \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' 2>/dev/null |
    grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed)[/\"]")
  if [ -n "$found" ]; then
    echo "FAILED: $folder/ includes a header from outside ${allowed}:" >&2
    printf '%s\n' "$found" >&2
    status=1
  fi
}
check runtime 'runtime'
check console 'runtime|console'
check terminal 'runtime|console|terminal'
check engine 'runtime|console|engine|zopl/zopl_types.h'
check embed 'runtime|console|engine|embed|zopl'
# The language server reads the engine's own splitter and word table.
check lsp 'runtime|console|engine|lsp'
# The plain types stand below every folder: they include only the standard library.
found=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/include/zopl/zopl_types.h")
if [ -n "$found" ]; then
  echo "FAILED: zopl/zopl_types.h includes a header of the project's:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
# Platform code has one place: <folder>/<platform>/. The library's folders
# hold no other subfolders, and no file says its platform in its name.
rooms="runtime console terminal engine embed"
platforms="posix windows web"
for room in $rooms; do
  for folder in $(find "$root/$room" -mindepth 1 -type d | sort); do
    case "${folder#"$root/$room/"}" in
      posix | windows | web) ;;
      *)
        echo "FAILED: $room/ holds ${folder#"$root/"}/, which is no platform's folder ($platforms)" >&2
        status=1
        ;;
    esac
  done
done
found=$(find "$root/runtime" "$root/console" "$root/terminal" "$root/engine" "$root/embed" \
  "$root/tests/support" -name '*_posix.*' -o -name '*_windows.*' -o -name '*_web.*' -o -name '*_win32.*' |
  sort)
if [ -n "$found" ]; then
  echo "FAILED: platform code outside a <folder>/<platform>/ folder:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
for platform in $platforms; do
  if [ -d "$root/$platform" ] && [ "$platform" != web ]; then
    echo "FAILED: $platform/ at the top: its code belongs in <folder>/$platform/" >&2
    status=1
  fi
done
# A header of <folder>/<platform>/ is that folder's own: the library and the
# programs include it only from the same folder (the tests and the fuzzers
# reach in to test it).
for header in $(cd "$root" && find runtime console terminal engine embed -path '*/posix/*.h' \
  -o -path '*/windows/*.h' -o -path '*/web/*.h' | sort); do
  home=$(dirname "$header")
  found=$(grep -rln "#[[:space:]]*include[[:space:]]*\"$header\"" "$root/runtime" "$root/console" \
    "$root/terminal" "$root/engine" "$root/embed" "$root/lsp" "$root/host" "$root/web" 2>/dev/null |
    grep -v "^$root/$home/[^/]*$")
  if [ -n "$found" ]; then
    echo "FAILED: $header is included outside $home/:" >&2
    printf '%s\n' "$found" >&2
    status=1
  fi
done
# The operating system's own headers: only in the platform's folder.
platformHeaders() {
  case $1 in
    windows) echo 'windows\.h|io\.h|conio\.h' ;;
    web) echo 'emscripten(\.h|/[a-z_/]*\.h)' ;;
    posix) echo 'unistd\.h|termios\.h|poll\.h|fcntl\.h|signal\.h|pthread\.h|langinfo\.h|dlfcn\.h|sys/(ioctl|stat|mman|wait|resource|select|types|time|socket)\.h' ;;
  esac
}
for platform in $platforms; do
  found=$(find "$root/runtime" "$root/console" "$root/terminal" "$root/engine" "$root/embed" \
    \( -name '*.h' -o -name '*.cpp' \) ! -path "*/$platform/*" | sort | xargs grep -nE \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($(platformHeaders "$platform"))>" 2>/dev/null)
  if [ -n "$found" ]; then
    echo "FAILED: a $platform header outside the library's $platform/ folders:" >&2
    printf '%s\n' "$found" >&2
    status=1
  fi
done
# The held output is the terminal's own room: nothing above the terminal
# reaches it but through the console device.
found=$(grep -rln '#[[:space:]]*include[[:space:]]*"terminal/posix/held_output.h"' \
  "$root/runtime" "$root/console" "$root/engine" "$root/embed" "$root/lsp" 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAILED: the held output is included outside terminal/:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
# The held output knows nothing of the signals: the handlers call into it.
found=$(grep -ln '#[[:space:]]*include[[:space:]]*"terminal/posix/process_signals.h"' \
  "$root"/terminal/posix/held_output.* 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAILED: the held output includes the signals' header:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
# The statements reach their run through what the step hands them
# (engine/statement_run.h), never through the Script: the step calls them and
# nothing of theirs calls back into it.
found=$(grep -ln '#[[:space:]]*include[[:space:]]*"engine/script.h"' "$root"/engine/*statement*.* \
  "$root"/engine/vocabulary.* 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAILED: a statement includes engine/script.h:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
# The line editor is handed the console's parts and never reaches back into
# the Console that holds it.
found=$(grep -ln '#[[:space:]]*include[[:space:]]*"console/console.h"' "$root"/console/line_editor.* 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAILED: the line editor includes console/console.h:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
# The device seams stand alone: a screen, a byte output and a key input each
# include no header of ours, so that none of them drags another in.
found=$(grep -ln '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root"/console/screen.h \
  "$root"/console/byte_output.h "$root"/console/key_input.h 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAILED: a device seam includes a header of ours:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
# The key reader reads keys only: it knows the key input, not the device
# with its screen and output.
found=$(grep -lE '#[[:space:]]*include[[:space:]]*"console/(console_device|screen|byte_output)\.h"' \
  "$root"/console/key_reader.* 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAILED: the key reader includes more of the device than its key input:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
# The writer, the line editor, the key reader and the console draw and read
# through the seams alone, never through a device of their own choosing: not
# the emulated console, not the platform's (console/standard_console.h).
found=$(grep -lE '#[[:space:]]*include[[:space:]]*"console/(emulated_console|standard_console)\.h"' \
  "$root"/console/console_writer.* "$root"/console/line_editor.* "$root"/console/key_reader.* \
  "$root"/console/console.* "$root"/console/prompt_line.* 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAILED: the writer, editor or key reader includes a device:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
# Bytes are shown safely in one place, runtime/shown_bytes.cpp: no other
# file of the library or the programs writes a control byte as \xNN itself.
found=$(grep -rln 'x%02[Xx]' "$root/runtime" "$root/console" "$root/terminal" \
  "$root/engine" "$root/embed" "$root/lsp" "$root/host" 2>/dev/null | grep -v 'runtime/shown_bytes.cpp')
if [ -n "$found" ]; then
  echo "FAILED: bytes are shown outside runtime/shown_bytes.cpp:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
[ $status -eq 0 ] && echo "each folder includes only the folders below it, and platform code only its own"
exit $status
