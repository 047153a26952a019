"""A data-driven interpreter of the zopl statements dim, print and end, as a
user could write it in Python. Variables live in one dict, so the newest
declaration of a name wins. Line ends are CR LF."""
import re
import sys

TOKEN = re.compile(r' *((?:[^ "\']+|(?:"[^"]*")+|"[^"]*$)+)')
NUMBER = re.compile(r'[0-9]+\.?[0-9]*(?:[eE][-+]?[0-9]+)?')


def tokenize(line):
    toks, p = [], 0
    while True:
        m = TOKEN.match(line, p)
        if not m:
            return toks
        toks.append(m.group(1))
        p = m.end()


def main():
    vars_ = {}
    out = sys.stdout.buffer
    write = out.write

    def value(t):
        if t[:1].isdigit():
            return float(NUMBER.match(t).group(0))
        return vars_.get(t.lower(), 0.0)

    def show(v):
        return "%.16g" % v

    with open(sys.argv[1], encoding="latin-1", newline="") as script:
        for line in script:
            toks = tokenize(line.rstrip("\r\n"))
            word = toks[0].lower() if toks else ""
            if word == "print":
                if len(toks) == 1:
                    write(b"\r\n")
                for t in toks[1:]:
                    more = t.endswith(";")
                    if t.startswith('"'):
                        count = len(t) - (3 if more else 2)
                        text = t[1:] if count < 0 else t[1:1 + count]
                    else:
                        text = show(value(t[:-1] if more else t))
                    write(text.encode("latin-1"))
                    if not more:
                        write(b"\r\n")
                        break
            elif word == "dim":
                i = 1
                while True:
                    name = toks[i].lower() if i < len(toks) else ""
                    v = 0.0
                    if i + 1 < len(toks) and toks[i + 1] == "=":
                        i += 2
                        v = value(toks[i] if i < len(toks) else "")
                    vars_[name] = v
                    i += 1
                    c = toks[i] if i < len(toks) else ""
                    nxt = toks[i + 1] if i + 1 < len(toks) else ""
                    if not c or (c.endswith(",") and nxt != ","):
                        break
            elif word == "end":
                break
    out.flush()


main()
