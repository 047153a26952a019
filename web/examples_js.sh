#!/bin/sh
# examples_js.sh OUT FILE...: the examples as the bytes of their files, in
# base64, for the page to pick from, in the order given.
set -eu
out=$1
shift
{
  echo "// The bundled examples: file name and bytes in base64 (made by make web)."
  echo "const zoplExamples = ["
  for file in "$@"; do printf '  ["%s", "%s"],\n' "$(basename "$file")" "$(base64 -w0 "$file")"; done
  echo "];"
} > "$out"
