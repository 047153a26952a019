#!/bin/sh
# zopl.exe on a Windows console in each code page, the console's own choice
# (chcp 65001 or 437): what the terminal shows of the console's cells and
# what the entry takes from the keys typed on it.
# Runs under Wine only: the code page is that of the Windows console.
. "$(dirname "$0")/tmux_lib.sh"

if ! term_under_wine || [ -z "$ZOPL" ]; then
  echo "skipped: not the Windows build of zopl under Wine"
  exit 77
fi

# Runs zopl, with the arguments given, from a command prompt whose console
# is set to the code page given first.
console_run() {
  page=$1
  shift
  rm -f "$TERM_DIR/status" "$TERM_DIR/after" "$TERM_DIR/pid"
  term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}' >"$TERM_DIR/flags.before"
  cat >"$TERM_DIR/run.sh" <<SCRIPT
trap : INT
stty -g > before
sh -c 'echo \$\$ > pid; exec "\$@"' run $ZOPL_EMULATOR cmd /c "chcp $page >nul & $ZOPL $*" 2> errors
echo \$? > status.new
$(term_console_host_gone_script)
stty -g > after
mv status.new status
SCRIPT
  term_launch pid
}

# Writes a script file of the test's folder from printf's format.
console_file() {
  name=$1
  shift
  # shellcheck disable=SC2059
  printf "$@" >"$TERM_DIR/$name"
}

console_file box.zopl 'print "\332\304\304\277"\nprint "\263\202\202\263"\nprint "\300\304\304\331"\n'
console_file text.zopl 'print "caf\303\251 \342\202\254 \316\230"\nprint "\303\237\303\261 \342\206\222 end"\n'
console_file entry.zopl 'print "prix \342\202\254"\ndim n\ninput n\nprint n\n'
console_file box_entry.zopl 'print "\332\304\277"\ndim n\ninput n\nprint n\n'

term_start 80 25

term_case "a UTF-8 script on a console in 65001 shows its characters"
console_run 65001 text.zopl
term_expect_status 0
term_expect_rows 'café € Θ' 'ßñ → end'
term_modes_kept

term_case "a 437 script on a console in 65001 shows C4 BF as the Ŀ they spell, and as written when forced to 437"
console_run 65001 box.zopl
term_expect_status 0
term_expect_rows '┌─Ŀ' '│éé│' '└──┘'
console_run 65001 --code-page 437 box.zopl
term_expect_status 0
term_expect_rows '┌──┐' '│éé│' '└──┘'
term_modes_kept

term_case "a 437 script on a console in 437 shows its box drawing"
console_run 437 box.zopl
term_expect_status 0
term_expect_rows '┌──┐' '│éé│' '└──┘'
term_modes_kept

term_case "a UTF-8 script on a console in 437 shows its bytes as 437 glyphs"
console_run 437 text.zopl
term_expect_status 0
term_expect_rows 'caf├⌐ Γé¼ ╬ÿ' '├ƒ├▒ ΓåÆ end'

term_case "an entry on a console in 65001 takes an accented letter and an emoji as one key each"
console_run 65001 entry.zopl
term_wait_for '?'
term_settle
term_type '1é2'
term_wait_for '? 1é2'
term_keys Left BSpace
term_wait_for '? 12'
# Typed between 1 and 2, and taken out again by one key.
term_type '😀'
term_keys BSpace Enter
term_expect_status 0
term_expect_rows 'prix €' '? 12' '12'
term_modes_kept

term_case "an entry on a console in 437 takes an accented letter as its byte of 437"
console_run 437 box_entry.zopl
term_wait_for '?'
term_settle
term_type '3é4'
term_wait_for '? 3é4'
term_keys Left BSpace Enter
term_expect_status 0
term_expect_rows '┌─┐' '? 34' '34'
term_modes_kept
