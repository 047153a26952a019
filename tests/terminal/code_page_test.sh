#!/bin/sh
# zopl on a real terminal in each code page: a script of code page 437 (box
# drawing, accented letters as single bytes) shows as it always has, a
# script in UTF-8 shows its characters on a UTF-8 terminal (wide ones, marks,
# emoji, wrapping by characters), and the choice can be forced; each run
# ends with the terminal as it was.
. "$(dirname "$0")/tmux_lib.sh"

if [ -z "$ZOPL" ]; then
  echo "skipped: zopl is not built"
  exit 77
fi

# Runs zopl from the pane's shell with the locale and the arguments given.
code_page_run() {
  locale=$1
  shift
  rm -f "$TERM_DIR/status" "$TERM_DIR/after" "$TERM_DIR/pid"
  term_tmux display -p -t "$TERM_PANE" '#{cursor_flag} #{wrap_flag}' >"$TERM_DIR/flags.before"
  cat >"$TERM_DIR/run.sh" <<SCRIPT
trap : INT
stty -g > before
LC_ALL=$locale LANG=$locale sh -c 'echo \$\$ > pid; exec "\$@"' run $ZOPL_EMULATOR "$ZOPL" $* 2> errors
echo \$? > status.new
stty -g > after
mv status.new status
SCRIPT
  term_launch pid
}

# Writes a script file of the test's folder from printf's format.
code_page_file() {
  name=$1
  shift
  # shellcheck disable=SC2059
  printf "$@" >"$TERM_DIR/$name"
}

accented=$(printf '\303\251%.0s' $(seq 80))
columns79=$(printf 'x%.0s' $(seq 79))

code_page_file box.zopl 'print "\332\304\304\277"\nprint "\263\202\202\263"\nprint "\300\304\304\331"\n'
code_page_file text.zopl '%s\n' \
  "$(printf 'print "caf\303\251 \342\202\254"')" \
  "$(printf 'print "%s\344\270\255!"' "$columns79")" \
  "$(printf 'print "e\314\201 \360\237\230\200 end"')" \
  "print \"$accented\""
code_page_file lone.zopl 'print "a\351z \303\251"\n'
code_page_file entry.zopl 'print "prix \342\202\254"\ndim n\ninput n\nprint n\n'
code_page_file box_entry.zopl 'print "\332\304\277"\ndim n\ninput n\nprint n\n'

term_start 80 16

term_case "a 437 script on a UTF-8 terminal shows its box drawing"
code_page_run C.UTF-8 box.zopl
term_expect_status 0
term_expect_rows '┌──┐' '│éé│' '└──┘'
term_modes_kept

term_case "a UTF-8 script on a UTF-8 terminal shows its characters, wrapped by them"
code_page_run C.UTF-8 text.zopl
term_expect_status 0
term_expect_rows 'café €' \
  "$columns79" \
  '中!' \
  "$(printf 'e\314\201 \360\237\230\200 end')" \
  "$(printf '\303\251%.0s' $(seq 80))" \
  '' \
  '$'
term_modes_kept

term_case "a terminal whose locale is not UTF-8 shows the UTF-8 script as it did: a ? a byte"
code_page_run C text.zopl
term_expect_status 0
term_expect_rows 'caf?? ???'
term_modes_kept

term_case "a 437 script under a locale that is not UTF-8 is unchanged too"
code_page_run C box.zopl
term_expect_status 0
term_expect_rows '????' '????' '????'

term_case "forced to UTF-8, a byte outside any sequence shows its 437 glyph"
code_page_run C.UTF-8 --code-page utf-8 lone.zopl
term_expect_status 0
term_expect_rows 'aΘz é'
term_modes_kept

term_case "an entry in a UTF-8 script takes accented letters as one character each"
code_page_run C.UTF-8 entry.zopl
term_wait_for '?'
term_type '1é2'
term_wait_for '? 1é2'
term_keys Left BSpace
term_wait_for '? 12'
term_type 'ö'
term_wait_for '? 1ö2'
term_keys End
term_type '€'
term_keys Home Right Right BSpace Enter
term_expect_status 0
term_expect_rows 'prix €' '? 12€' '12'
term_modes_kept

term_case "an entry in a 437 script takes an accented letter as its byte of 437"
code_page_run C.UTF-8 box_entry.zopl
term_wait_for '?'
term_type '3é4'
term_wait_for '? 3é4'
term_keys Left BSpace Enter
term_expect_status 0
term_expect_rows '┌─┐' '? 34' '34'
term_modes_kept

term_case "forced to 437, a UTF-8 script shows its bytes as 437 glyphs"
code_page_run C.UTF-8 --code-page 437 text.zopl
term_expect_status 0
term_expect_rows 'caf├⌐ Γé¼'

term_case "ZOPL_CODE_PAGE chooses as --code-page does, and the option wins"
ZOPL_EMULATOR="env ZOPL_CODE_PAGE=437 $ZOPL_EMULATOR" code_page_run C.UTF-8 text.zopl
term_expect_status 0
term_expect_rows 'caf├⌐ Γé¼'
ZOPL_EMULATOR="env ZOPL_CODE_PAGE=437 $ZOPL_EMULATOR" code_page_run C.UTF-8 --code-page auto text.zopl
term_expect_status 0
term_expect_rows 'café €'

term_case "an unknown code page is a usage error"
code_page_run C.UTF-8 --code-page 850 text.zopl
term_expect_status 2
grep -qF "zopl: unknown code page '850' (437, utf-8 or auto)" "$TERM_DIR/errors" ||
  term_fail "the error said: $(cat "$TERM_DIR/errors")"

term_case "output that is not the terminal gets the script's bytes in every code page"
for page in 437 utf-8 auto; do
  code_page_run C.UTF-8 --code-page $page text.zopl '>' "out.$page"
  term_expect_status 0
  printf '%s\r\n' "$(printf 'caf\303\251 \342\202\254')" >"$TERM_DIR/first.expected"
  head -n 1 "$TERM_DIR/out.$page" | cmp -s - "$TERM_DIR/first.expected" ||
    term_fail "the file's first line in $page: $(head -n 1 "$TERM_DIR/out.$page" | od -c)"
done
