#!/bin/sh
# The library's folders depend one way: each includes only the headers of the
# folders below it (runtime <- console <- terminal or windows <- engine <- embed, and engine <- lsp).
# The engine reaches the platform's devices only through console/standard_console.h.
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
[ $status -eq 0 ] && echo "each folder includes only the folders below it"
exit $status
