# A data-driven interpreter of the zopl statements dim, print and end, as a
# user could write it in awk (runs under mawk and gawk). Variables live in
# one array, so the newest declaration of a name wins. Line ends are CR LF.
function tokenize(line,    rest, n, i) {
  # Without quotes or comments the tokens are the fields.
  if (line !~ /["']/) {
    n = split(line, fields, " ")
    for (i = 1; i <= n; i++) tok[i - 1] = fields[i]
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
function show(v) {
  return sprintf("%.16g", v)
}
function value(t) {
  if (t ~ /^[0-9]/) return t + 0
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
function print_items(n,    i, t, text, more) {
  i = 1
  if (tok[1] == "") { printf "\r\n"; return }
  while (tok[i] != "") {
    t = tok[i]
    more = t ~ /;$/
    if (substr(t, 1, 1) == "\"") {
      text = substr(t, 2, length(t) - (more ? 3 : 2))
    } else {
      text = show(value(more ? substr(t, 1, length(t) - 1) : t))
    }
    if (!more) { printf "%s\r\n", text; return }
    printf "%s", text
    i++
  }
}
{
  sub(/\r$/, "")
  n = tokenize($0)
  word = tolower(tok[0])
  if (word == "print") print_items(n)
  else if (word == "dim") dim(n)
  else if (word == "end") exit
}
