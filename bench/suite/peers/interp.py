"""An interpreter of the zopl statements dim, print and end in Python, written
as a Python programmer writes one for scripts like these: the script is read
as bytes, the common line shapes are recognised with bytes methods and read
straight from the line, and any other line goes through the general
tokenizer. Variables live in one dict, so the newest declaration of a name
wins. Output lines end in CR LF, and numbers are shown as zopl shows them."""
import re
import sys

TOKEN = re.compile(rb' *((?:[^ "\']+|(?:"[^"]*")+|"[^"]*$)+)')
NUMBER = re.compile(rb'[0-9]*\.?[0-9]*(?:[eEdD][-+]?[0-9]+)?')
# A name that a print line's fast path may read: no blank, quote, comment or ";".
PLAIN_NAME = re.compile(rb'[^ "\';\r]+')
# A number that float() reads as zopl does.
PLAIN_NUMBER = re.compile(rb'[0-9]+\.?[0-9]*(?:[eE][-+]?[0-9]+)?')


def show(v):
    """A number as zopl shows it: 16 significant digits, fixed from 0.1 up to
    10^16, otherwise a mantissa without its trailing zeros and a three-digit
    exponent."""
    a = -v if v < 0 else v
    if 0.1 <= a < 1e16:
        return b"%.16g" % v
    if v == 0:
        return b"0"
    mantissa, exponent = (b"%.15e" % v).split(b"e")
    e = int(exponent)
    return b"%se%s%03d" % (mantissa.rstrip(b"0"), b"-" if e < 0 else b"+", abs(e))


def tokenize(line):
    """Blanks part the tokens except inside quotes; an apostrophe outside
    quotes ends the line."""
    toks, p = [], 0
    while True:
        m = TOKEN.match(line, p)
        if not m:
            return toks
        toks.append(m.group(1))
        p = m.end()


def number(t):
    """The number at the start of a token that starts with a digit: digits
    with at most one point, then an exponent of e or d."""
    return float(NUMBER.match(t).group(0).replace(b"d", b"e").replace(b"D", b"e"))


def run(script, write):
    variables = {}
    get = variables.get

    def value(t):
        if t[:1].isdigit():
            return number(t)
        return get(t.lower(), 0.0)

    def general(line):
        """Runs a line of any shape; True for "end"."""
        if line.endswith(b"\r"):
            line = line[:-1]
        toks = tokenize(line)
        word = toks[0].lower() if toks else b""
        if word == b"print":
            if len(toks) == 1:
                write(b"\r\n")
            for t in toks[1:]:
                more = t.endswith(b";")
                if t.startswith(b'"'):
                    count = len(t) - (3 if more else 2)
                    text = t[1:] if count < 0 else t[1:1 + count]
                else:
                    text = show(get((t[:-1] if more else t).lower(), 0.0))
                if not more:
                    write(text + b"\r\n")
                    break
                write(text)
        elif word == b"dim":
            i = 1
            while True:
                name = toks[i].lower() if i < len(toks) else b""
                v = 0.0
                if i + 1 < len(toks) and toks[i + 1] == b"=":
                    i += 2
                    v = value(toks[i] if i < len(toks) else b"")
                variables[name] = v
                i += 1
                c = toks[i] if i < len(toks) else b""
                following = toks[i + 1] if i + 1 < len(toks) else b""
                if not c or (c.endswith(b",") and following != b","):
                    break
        return word == b"end"

    for line in script:
        if line.endswith(b"\n"):
            line = line[:-1]
        if line.startswith(b"print "):
            rest = line[6:]
            if rest.startswith(b'"'):
                close = rest.find(b'"', 1)
                if close == len(rest) - 1:  # print "text"
                    write(rest[1:-1] + b"\r\n")
                    continue
                name = rest[close + 3:]
                if rest[close + 1:close + 3] == b"; " and PLAIN_NAME.fullmatch(name):
                    # print "text"; name
                    write(rest[1:close] + show(get(name.lower(), 0.0)) + b"\r\n")
                    continue
            elif PLAIN_NAME.fullmatch(rest):  # print name
                write(show(get(rest.lower(), 0.0)) + b"\r\n")
                continue
        elif line.startswith(b"dim "):
            parts = line.split(b" ")
            if (len(parts) == 4 and parts[2] == b"=" and PLAIN_NUMBER.fullmatch(parts[3])
                    and b'"' not in parts[1] and b"'" not in parts[1] and parts[1]):
                variables[parts[1].lower()] = float(parts[3])  # dim name = number
                continue
        elif not line or line.startswith(b"'"):  # a blank line or a comment
            continue
        if general(line):
            break


def main():
    out = sys.stdout.buffer
    with open(sys.argv[1], "rb") as script:
        run(script, out.write)
    out.flush()


main()
