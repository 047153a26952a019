# An interpreter of the zopl statements dim, print and end in awk (mawk and
# gawk), written as an awk programmer writes one for scripts like these: the
# common line shapes each have a pattern of their own and are read straight
# from the line; any other line goes through the general tokenizer. Variables
# live in one array, so the newest declaration of a name wins. Output lines
# end in CR LF, and numbers are shown as zopl shows them.
BEGIN { ORS = "\r\n" }

# print "text"
/^print "[^"]*"$/ { print substr($0, 8, length($0) - 8); next }

# print name
/^print [^ "';\r]+$/ {
  name = tolower(substr($0, 7))
  print show((name in vars) ? vars[name] : 0)
  next
}

# dim name = number (a number awk reads exactly as zopl does)
/^dim [^ "']+ = [0-9]+\.?[0-9]*([eE][-+]?[0-9]+)?$/ {
  at = index($0, " = ")
  vars[tolower(substr($0, 5, at - 5))] = substr($0, at + 3) + 0
  next
}

# print "text"; name
/^print "[^"]*"; [^ "';\r]+$/ {
  at = index(substr($0, 8), "\"") + 7
  name = tolower(substr($0, at + 3))
  printf "%s", substr($0, 8, at - 8)
  print show((name in vars) ? vars[name] : 0)
  next
}

# comments and blank lines
/^'/ || $0 == "" { next }

$0 == "end" { exit }

{
  sub(/\r$/, "")
  n = tokenize($0)
  word = tolower(tok[0])
  if (word == "print") print_items(n)
  else if (word == "dim") dim(n)
  else if (word == "end") exit
}

# The tokens of a line into tok[0..n-1], tok[n] and tok[n+1] empty: blanks
# part them except inside quotes, and an apostrophe outside quotes ends the line.
function tokenize(line,    rest, n, first, k) {
  if (line !~ /["']/) {
    n = split(line, fields, / +/)
    first = n > 0 && fields[1] == "" ? 2 : 1
    if (n > 0 && fields[n] == "") n--
    n = n < first ? 0 : n - first + 1
    for (k = 0; k < n; k++) tok[k] = fields[k + first]
    tok[n] = ""
    tok[n + 1] = ""
    return n
  }
  n = 0
  rest = line
  for (;;) {
    sub(/^ +/, "", rest)
    if (rest == "" || substr(rest, 1, 1) == "'") break
    if (!match(rest, /^([^ "']+|("[^"]*")+|"[^"]*$)+/)) break
    tok[n++] = substr(rest, 1, RLENGTH)
    rest = substr(rest, RLENGTH + 1)
  }
  tok[n] = ""
  tok[n + 1] = ""
  return n
}

# A number as zopl shows it: 16 significant digits, fixed from 0.1 up to
# 10^16, otherwise a mantissa without its trailing zeros and a three-digit
# exponent.
function show(v,    a, s, e, m, x) {
  a = v < 0 ? -v : v
  if (a >= 0.1 && a < 1e16) return sprintf("%.16g", v)
  if (v == 0) return "0"
  s = sprintf("%.15e", v)
  e = index(s, "e")
  m = substr(s, 1, e - 1)
  sub(/0+$/, "", m)
  x = substr(s, e + 1) + 0
  return m (x < 0 ? "e-" : "e+") sprintf("%03d", x < 0 ? -x : x)
}

# The number at the start of a token that starts with a digit: digits with
# at most one point, then an exponent of e or d; nothing else counts.
function number(t) {
  match(t, /^[0-9]*\.?[0-9]*([eEdD][-+]?[0-9]+)?/)
  t = substr(t, 1, RLENGTH)
  gsub(/[dD]/, "e", t)
  return t + 0
}

function value(t) {
  if (t ~ /^[0-9]/) return number(t)
  t = tolower(t)
  return (t in vars) ? vars[t] : 0
}

function dim(n,    i, name, v) {
  i = 1
  for (;;) {
    name = tolower(tok[i])
    v = 0
    if (tok[i + 1] == "=") { i += 2; v = value(tok[i]) }
    vars[name] = v
    i++
    if (tok[i] == "" || (tok[i] ~ /,$/ && tok[i + 1] != ",")) return
  }
}

# A print's items: a quoted text or a variable's value each, a final one
# (not ending in ";") with a line end after it.
function print_items(n,    i, t, text, more, count) {
  i = 1
  if (tok[1] == "") { print ""; return }
  while (tok[i] != "") {
    t = tok[i]
    more = t ~ /;$/
    if (substr(t, 1, 1) == "\"") {
      count = length(t) - (more ? 3 : 2)
      text = count < 0 ? substr(t, 2) : substr(t, 2, count)
    } else {
      t = tolower(more ? substr(t, 1, length(t) - 1) : t)
      text = show((t in vars) ? vars[t] : 0)
    }
    if (!more) { print text; return }
    printf "%s", text
    i++
  }
}
