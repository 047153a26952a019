#!/usr/bin/env python3
"""Writes a seeded .zopl script of one workload to standard output.

Workloads: text (print of quoted texts), number (print of variables that
hold assorted numbers, 1,000 of them), few_numbers (the same of 100), declare (N declarations of distinct names, then a
print of each, in the order declared), shuffled (the same declarations in
one random order, then the prints in another), mixed (prints of texts and
of variables declared before, comments, declarations of new names and blank
lines), small_mixed (the same mix over 50 names, which later declarations
declare again with new values).
"""
import argparse
import random
import sys

WORDS = ["alpha", "beta", "gamma", "delta", "line", "value", "zopl", "print",
         "hello", "world", "number", "text", "quick", "brown", "fox", "jumps"]


def assorted_number(rng):
    kind = rng.randrange(6)
    if kind == 0:
        return str(rng.randrange(10))
    if kind == 1:
        return str(rng.randrange(1, 10**9))
    if kind == 2:
        return "%d.%d" % (rng.randrange(1000), rng.randrange(1, 1000))
    if kind == 3:
        return "%.6fe%d" % (rng.random() * 9 + 1, rng.randrange(-30, 30))
    if kind == 4:
        return "0.%06d" % rng.randrange(1, 10**6)
    return "%d.5" % rng.randrange(10**5)


def quoted_text(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randrange(2, 7))]
    return '"' + " ".join(words) + '"'


def text(rng, n, out):
    for _ in range(n):
        out.write("print %s\n" % quoted_text(rng))


def number(rng, n, out, names=1000):
    for k in range(names):
        out.write("dim n%d = %s\n" % (k, assorted_number(rng)))
    for _ in range(n - names):
        out.write("print n%d\n" % rng.randrange(names))


def declare(rng, n, out):
    for k in range(n):
        out.write("dim v%d = %s\n" % (k, assorted_number(rng)))
    for k in range(n):
        out.write("print v%d\n" % k)


def shuffled(rng, n, out):
    names = list(range(n))
    rng.shuffle(names)
    for k in names:
        out.write("dim v%d = %s\n" % (k, assorted_number(rng)))
    rng.shuffle(names)
    for k in names:
        out.write("print v%d\n" % k)


def mixed(rng, n, out, names=None):
    """With names, declarations cycle over that many names instead of adding new ones."""
    declared = 0
    for _ in range(n):
        kind = rng.randrange(10)
        if kind < 4:
            out.write("print %s\n" % quoted_text(rng))
        elif kind < 6 and declared > 0:
            out.write("print %s; v%d\n" % (quoted_text(rng)[:-1] + ' "', rng.randrange(declared)))
        elif kind < 7:
            out.write("' a comment about %s\n" % rng.choice(WORDS))
        elif kind < 8:
            out.write("\n")
        else:
            if names is None or declared < names:
                out.write("dim v%d = %s\n" % (declared, assorted_number(rng)))
                declared += 1
            else:
                out.write("dim v%d = %s\n" % (rng.randrange(names), assorted_number(rng)))


def small_mixed(rng, n, out):
    mixed(rng, n, out, names=50)


def few_numbers(rng, n, out):
    number(rng, n, out, names=100)


WORKLOADS = {"text": text, "number": number, "few_numbers": few_numbers, "declare": declare,
             "shuffled": shuffled, "mixed": mixed, "small_mixed": small_mixed}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("workload", choices=sorted(WORKLOADS))
    parser.add_argument("lines", type=int)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    out = sys.stdout
    WORKLOADS[args.workload](rng, args.lines, out)
    out.write("end\n")


if __name__ == "__main__":
    main()
