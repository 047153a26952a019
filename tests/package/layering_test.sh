#!/bin/sh
# The library's folders depend one way: each includes only the headers of the
# folders below it (runtime <- console <- terminal or windows <- engine <- embed, and engine <- lsp).
# The engine reaches the platform's devices only through console/standard_console.h.
# Two rooms have one home each: the held output (terminal/posix/held_output.h)
# and the shown bytes (runtime/shown_bytes.h).
root=$(dirname "$0")/../..
status=0
check() {
  folder=$1
  allowed=$2
  found=$(find "$root/$folder" -name '*.h' -o -name '*.cpp' | sort | xargs grep -n \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' 2>/dev/null |
    grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed)/")
  if [ -n "$found" ]; then
    echo "FAILED: $folder/ includes a header from outside ${allowed}:" >&2
    printf '%s\n' "$found" >&2
    status=1
  fi
}
check runtime 'runtime'
check console 'runtime|console'
check terminal 'runtime|console|terminal'
check windows 'runtime|console|windows'
check engine 'runtime|console|engine'
check embed 'runtime|console|engine|embed|zopl'
# The language server reads the engine's own splitter and word table.
check lsp 'runtime|console|engine|lsp'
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
# The line editor is handed the console's parts and never reaches back into
# the Console that holds it.
found=$(grep -ln '#[[:space:]]*include[[:space:]]*"console/console.h"' "$root"/console/line_editor.* 2>/dev/null)
if [ -n "$found" ]; then
  echo "FAILED: the line editor includes console/console.h:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
# Bytes are shown safely in one place, runtime/shown_bytes.cpp: no other
# file of the library or the programs writes a control byte as \xNN itself.
found=$(grep -rln 'x%02[Xx]' "$root/runtime" "$root/console" "$root/terminal" "$root/windows" \
  "$root/engine" "$root/embed" "$root/lsp" "$root/host" 2>/dev/null | grep -v 'runtime/shown_bytes.cpp')
if [ -n "$found" ]; then
  echo "FAILED: bytes are shown outside runtime/shown_bytes.cpp:" >&2
  printf '%s\n' "$found" >&2
  status=1
fi
[ $status -eq 0 ] && echo "each folder includes only the folders below it"
exit $status
