#!/bin/sh
# The packed extension loads as VS Code loads it: its script and the language
# client it requires all come out of the .vsix, with the editor's own module
# stood in for by one that does nothing. Usage: vsix_loads.sh VSIX
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -m zipfile -e "$1" "$work"
mkdir -p "$work/extension/node_modules/vscode"
cat >"$work/extension/node_modules/vscode/index.js" <<'END'
const stub = new Proxy(function () {}, {
  get: (target, name) => (name === "prototype" ? {} : stub),
  construct: () => stub,
  apply: () => stub,
});
module.exports = stub;
END
cd "$work/extension"
node -e '
const extension = require("./extension.js");
require("vscode-languageclient/node");
if (typeof extension.activate !== "function" || typeof extension.deactivate !== "function") {
  console.error("the extension has no activate and deactivate");
  process.exit(1);
}'
