#!/bin/sh
# Neovim as a user runs it: headless, with the setup of docs/editors.md, on
# tests/lsp/fixtures/mistakes.zopl; zopl-lsp from BIN on the PATH. Checks the
# diagnostics Neovim shows, a hover and a definition.
# Usage: neovim_test.sh BIN
set -eu
bin=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v nvim >/dev/null 2>&1; then
  echo "skipped: nvim is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The setup as the page gives it: its first lua block.
awk '/^```lua$/ { inside = 1; next } /^```$/ && inside { exit } inside' "$root/docs/editors.md" >"$work/init.lua"
[ -s "$work/init.lua" ] || { echo "FAILED: no lua block in docs/editors.md" >&2; exit 1; }
cp "$root/tests/lsp/fixtures/mistakes.zopl" "$work/mistakes.zopl"

cat >"$work/expected" <<'END'
filetype zopl
3:10-3:11 warning zopl: 'limit=10' is declared as one name: '=' counts only as a word of its own, between blanks
4:1-4:5 warning zopl: 'prnt' is not a statement: the line is ignored
5:7-5:14 warning zopl: '"a";"b"' is one item (a ';' needs a blank after it to end an item): it writes 'a";"b'
6:9-6:14 warning zopl: '12abc' reads as 12: the number ends before 'abc'
7:7-7:12 warning zopl: 'total' is not declared before this line: it writes 0
8:5-8:7 warning zopl: 'a,' is declared with the comma in its name: a ',' after a name is part of it
8:8-8:12 warning zopl: 'b, c' is ignored: a name that ends in ',' ends the declarations unless a ',' comes next
9:7-9:11 warning zopl: '1.5s' reads as 1.5: the number ends before 's', and 'sleep' waits 2 milliseconds
10:7-10:16 warning zopl: unclosed quote: the rest of the line, blanks and apostrophes included, is one item: it writes 'unclose'
13:1-14:1 hint zopl: never reached: the run ends at the 'end' on line 12
hover: **n** (a variable)
hover: 
hover: - declared on line 6: `n = 12abc`, starts at 12
hover: 
hover: Used on 1 line.
definition: line 2, column 5
END

# A session that hangs is ended: the checks inside wait 10 s at most each.
cd "$work"
status=0
ZOPL_NVIM_OUT="$work/actual" PATH="$bin:$PATH" HOME="$work" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
  timeout 60 nvim --headless -n -i NONE -u "$work/init.lua" \
  -c "luafile $root/tests/editors/neovim_client.lua" mistakes.zopl </dev/null >"$work/nvim.log" 2>&1 ||
  status=$?
if [ $status -ne 0 ] || ! diff -u "$work/expected" "$work/actual"; then
  echo "FAILED: the Neovim session (exit status $status) saw:" >&2
  cat "$work/actual" "$work/nvim.log" >&2 2>/dev/null || true
  exit 1
fi
echo "Neovim $(nvim --version | head -n 1 | cut -d' ' -f2): the diagnostics, a hover and a definition as expected"
