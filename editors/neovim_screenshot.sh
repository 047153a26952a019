#!/bin/sh
# Makes docs/editors_neovim.png: Neovim in tmux with the setup of docs/editors.md on
# tests/lsp/fixtures/mistakes.zopl, once zopl-lsp's findings show, drawn by headless Chromium.
# Usage: editors/neovim_screenshot.sh BIN (the folder of zopl-lsp)
set -eu
bin=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
socket=zopl-shot-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
awk '/^```lua$/ { inside = 1; next } /^```$/ && inside { exit } inside' "$root/docs/editors.md" >"$work/init.lua"
printf '%s\n' 'vim.o.termguicolors = true' 'vim.o.number = true' 'vim.o.signcolumn = "yes"' >>"$work/init.lua"
cp "$root/tests/lsp/fixtures/mistakes.zopl" "$work/"
tmux -L "$socket" -f /dev/null new-session -d -s shot -x 130 -y 16 \
  "cd '$work' && PATH='$bin':\$PATH HOME='$work' TERM=xterm-256color nvim -n -i NONE -u init.lua mistakes.zopl"
# The last finding of the file is the sign that all of them are drawn.
tries=0
until tmux -L "$socket" capture-pane -p -t shot | grep -q "never reached"; do
  tries=$((tries + 1))
  [ $tries -lt 100 ] || { echo "no findings in Neovim after 10 s" >&2; exit 1; }
  sleep 0.1
done
tmux -L "$socket" capture-pane -e -p -t shot >"$work/screen.ansi"
python3 "$root/editors/ansi_html.py" "$work/screen.ansi" >"$work/screen.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1120,300 \
  --screenshot="$root/docs/editors_neovim.png" "file://$work/screen.html" >/dev/null 2>&1
echo "docs/editors_neovim.png"
