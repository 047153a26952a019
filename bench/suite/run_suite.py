#!/usr/bin/env python3
"""The whole-program benchmark suite behind `make bench`.

Generates seeded scripts, runs zopl, the line-copy floor and the peer
interpreters over them in interleaved rounds (ratios taken within a round,
medians and ranges over the rounds), measures peak memory, the growth of the
declaration workload, the terminal pair in tmux and the idle waits, and
writes docs/performance.md from what it measured.

Environment: ZOPL_BENCH_ROUNDS (rounds of zopl and the floor, default 3),
ZOPL_BENCH_PEER_ROUNDS (rounds that include the peers, default 1),
ZOPL_BENCH_LINES (lines of the main workloads, default 1000000),
ZOPL_BENCH_PEER_LINES (lines of the scripts the peers are timed on, beside
zopl on the same script, default 200000), ZOPL_BENCH_CHECK_LINES (lines of
the scripts on which each peer must give zopl's bytes, default 20000).
"""
import argparse
import datetime
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WORKLOADS = [
    ("text", '`print "text"` lines'),
    ("number", "`print v` of assorted numbers"),
    ("declare", "declarations of distinct names, then a print of each, in order"),
    ("mixed", "a mixed script (prints, comments, declarations, blank lines)"),
]
REPORT_START = b"\r\nSCRIPT ENDED.\r\n"


def env_int(name, default):
    try:
        return max(1, int(os.environ.get(name, default)))
    except ValueError:
        return default


def note(message):
    print("bench: " + message, file=sys.stderr, flush=True)


class Program:
    """One program the suite times: argv for a script path, and where it runs."""

    def __init__(self, name, argv_for, cwd_for=None):
        self.name = name
        self.argv_for = argv_for
        self.cwd_for = cwd_for or (lambda script: None)


MEASURED_RUN = None  # bin/measured_run, set by main


def run_timed(program, script, sink):
    """Wall seconds and peak resident kilobytes of one run, its output to `sink`."""
    with open(sink, "wb") as out:
        child = subprocess.run([MEASURED_RUN] + program.argv_for(script), stdout=out,
                               stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               cwd=program.cwd_for(script))
    if child.returncode != 0:
        raise RuntimeError("%s failed on %s (status %d): %s" % (
            program.name, script, child.returncode, child.stderr.decode(errors="replace")))
    seconds, kilobytes = child.stderr.split()[-2:]
    return float(seconds), int(kilobytes)


def zopl_program(bindir, workdir):
    runner = os.path.join(bindir, "zopl")
    if os.access(runner, os.X_OK):
        return Program("zopl", lambda script: [runner, script])
    demo = os.path.join(bindir, "zopl-demo")

    # The demo host runs "someScript5.zopl" from its working directory.
    def cwd_for(script):
        folder = os.path.join(workdir, "demo-" + os.path.basename(script))
        os.makedirs(folder, exist_ok=True)
        link = os.path.join(folder, "someScript5.zopl")
        if not os.path.lexists(link):
            os.symlink(os.path.abspath(script), link)
        return folder

    return Program("zopl", lambda script: [demo], cwd_for)


def peer_programs():
    """The peers whose interpreter is installed, and notes on those that are not."""
    peers, missing = [], []
    candidates = [
        ("mawk", ["mawk", "-f", os.path.join(HERE, "peers", "interp.awk")], "mawk"),
        ("gawk", ["gawk", "-f", os.path.join(HERE, "peers", "interp.awk")], "gawk"),
        ("lua5.4", ["lua5.4", os.path.join(HERE, "peers", "interp.lua")], "lua5.4"),
        ("python3", [sys.executable, os.path.join(HERE, "peers", "interp.py")], "python3"),
    ]
    for name, argv, package in candidates:
        if shutil.which(argv[0]) is None:
            missing.append("%s: not installed (Debian package %s); left out" % (name, package))
            continue
        peers.append(Program(name, lambda script, argv=argv: argv + [script]))
    return peers, missing


def install_peers():
    """Installs the peers' Debian packages where this is root with apt."""
    wanted = [p for p in ("mawk", "gawk", "lua5.4") if shutil.which(p) is None]
    if not wanted or os.geteuid() != 0 or shutil.which("apt-get") is None:
        return
    note("installing " + " ".join(wanted))
    subprocess.run(["apt-get", "install", "-y", "-q"] + wanted, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)


# --- checking that a peer gives the same bytes ------------------------------

NUMBER = re.compile(rb"[-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?")


def script_output(raw):
    """zopl's output without the demo host's closing report, split in lines."""
    at = raw.rfind(REPORT_START)
    if at >= 0:
        raw = raw[:at]
    return raw.replace(b"\r\n", b"\n").split(b"\n")


def same_line(a, b):
    if a == b:
        return True
    parts_a, parts_b = NUMBER.split(a), NUMBER.split(b)
    if parts_a != parts_b:
        return False
    for x, y in zip(NUMBER.findall(a), NUMBER.findall(b)):
        fx, fy = float(x), float(y)
        if fx != fy and abs(fx - fy) > 1e-14 * max(abs(fx), abs(fy)):
            return False
    return True


def first_difference(zopl_out, peer_out):
    """None when the outputs agree up to number format and line ends."""
    with open(zopl_out, "rb") as f:
        expected = script_output(f.read())
    with open(peer_out, "rb") as f:
        got = f.read().replace(b"\r\n", b"\n").split(b"\n")
    if len(expected) != len(got):
        return "%d lines against zopl's %d" % (len(got), len(expected))
    for number, (a, b) in enumerate(zip(expected, got), 1):
        if not same_line(a, b):
            return "line %d: %r against zopl's %r" % (number, b[:60], a[:60])
    return None


# --- the measurements -------------------------------------------------------

def generate(workdir, workload, lines):
    path = os.path.join(workdir, "%s-%d.zopl" % (workload, lines))
    if not os.path.exists(path):
        with open(path, "wb") as out:
            subprocess.run([sys.executable, os.path.join(HERE, "gen_script.py"), workload,
                            str(lines)], stdout=out, check=True)
    return path


def summary(values):
    return statistics.median(values), min(values), max(values)


def fmt_range(values, digits=2):
    mid, low, high = summary(values)
    if len(values) == 1:
        return "%.*f" % (digits, mid)
    return "%.*f (%.*f to %.*f)" % (digits, mid, digits, low, digits, high)


def measure_workloads(zopl, floor, peers, scripts, peer_scripts, rounds, peer_rounds, workdir):
    """Interleaved rounds; returns {workload: {sink: {program: [(wall, rss)]}}}.

    zopl and the floor run on the main scripts, to /dev/null ("null") and to a
    file ("file"); in the first peer_rounds rounds zopl and the peers also run
    on the shorter peer scripts ("peers"), since some peers take a minute on a
    main script.
    """
    results = {}
    sinks = {"null": os.devnull, "file": os.path.join(workdir, "out.bin")}

    def run_all(workload, group, programs, script, sink, round_number):
        # The order moves on each round, so no program always runs first.
        shift = round_number % len(programs)
        for program in programs[shift:] + programs[:shift]:
            wall, rss = run_timed(program, script, sink)
            (results.setdefault(workload, {}).setdefault(group, {})
             .setdefault(program.name, []).append((wall, rss)))

    for round_number in range(rounds):
        for workload, script in scripts.items():
            for sink_name, sink in sinks.items():
                if sink_name == "file" and workload == "declare":
                    continue
                run_all(workload, sink_name, [floor, zopl], script, sink, round_number)
            if round_number < peer_rounds and peers:
                run_all(workload, "peers", [zopl] + peers, peer_scripts[workload], os.devnull,
                        round_number)
        note("round %d of %d done" % (round_number + 1, rounds))
    return results


def ratios(runs, top, bottom):
    """top/bottom within each round both ran in."""
    return [a[0] / b[0] for a, b in zip(runs[top], runs[bottom])]


def check_peers(zopl, peers, scripts, workdir):
    agreed, notes = [], []
    zopl_out = os.path.join(workdir, "zopl.out")
    peer_out = os.path.join(workdir, "peer.out")
    for peer in peers:
        ok = True
        for workload, script in scripts.items():
            run_timed(zopl, script, zopl_out)
            run_timed(peer, script, peer_out)
            problem = first_difference(zopl_out, peer_out)
            if problem:
                notes.append("%s differs from zopl on %s (%s); left out" % (peer.name, workload,
                                                                          problem))
                ok = False
                break
        if ok:
            agreed.append(peer)
    return agreed, notes


def measure_growth(zopl, floor, workdir, rounds):
    sizes = [125000, 250000, 500000, 1000000]
    scripts = {n: generate(workdir, "declare", n) for n in sizes}
    runs = {n: [] for n in sizes}
    floors = {n: [] for n in sizes}
    for _ in range(rounds):
        for n in sizes:
            floors[n].append(run_timed(floor, scripts[n], os.devnull)[0])
            runs[n].append(run_timed(zopl, scripts[n], os.devnull))
    return sizes, runs, floors


def cpu_seconds(pid):
    """The seconds a (single-threaded) process has run on a processor."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9


class Tmux:
    """A tmux server on a socket of its own with one 80x25 window."""

    opened = 0

    def __init__(self, workdir):
        Tmux.opened += 1
        self.socket = "zopl-bench-%d-%d" % (os.getpid(), Tmux.opened)
        self.workdir = workdir
        self.tmux(["new-session", "-d", "-x", "80", "-y", "25", "sh"])
        self.tmux(["set-option", "-g", "status", "off"])
        self.server = int(self.tmux(["display-message", "-p", "#{pid}"]).strip())

    def tmux(self, args):
        return subprocess.run(["tmux", "-L", self.socket] + args, capture_output=True, text=True,
                              check=True).stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)

    def settle(self):
        """Waits until the server has stopped working on output."""
        last = cpu_seconds(self.server)
        while True:
            time.sleep(0.2)
            now = cpu_seconds(self.server)
            if now - last < 0.002:
                return
            last = now

    def run(self, command, cwd):
        """Wall seconds of `command` in the pane and the server's CPU seconds meanwhile."""
        done = os.path.join(self.workdir, "pane-done")
        if os.path.exists(done):
            os.remove(done)
        self.settle()
        before = cpu_seconds(self.server)
        line = ("cd %s && s=$(date +%%s%%N); %s; e=$(date +%%s%%N); clear; echo $((e-s)) > %s"
                % (cwd, command, done))
        self.tmux(["send-keys", "-t", "0", line, "Enter"])
        while not os.path.exists(done) or os.path.getsize(done) == 0:
            time.sleep(0.05)
        time.sleep(0.05)
        with open(done) as f:
            wall = int(f.read().strip()) / 1e9
        self.settle()
        cpu = cpu_seconds(self.server) - before
        return wall, cpu


def measure_terminal(zopl_demo, workdir, rounds):
    """zopl and cat of the same 100,000 lines of 60 characters in tmux panes."""
    if shutil.which("tmux") is None:
        return None, "tmux not installed; the terminal pair is left out"
    folder = os.path.join(workdir, "terminal")
    os.makedirs(folder, exist_ok=True)
    text = os.path.join(folder, "lines.txt")
    with open(os.path.join(folder, "someScript5.zopl"), "w") as script, open(text, "w") as plain:
        for i in range(100000):
            body = ("line %06d " % i + "abcdefghijklmnopqrstuvwxyz" * 3)[:60]
            script.write('print "%s"\n' % body)
            plain.write(body + "\n")
    session = Tmux(workdir)
    results = {"zopl": [], "cat": []}
    try:
        for round_number in range(rounds):
            order = ["zopl", "cat"] if round_number % 2 == 0 else ["cat", "zopl"]
            for name in order:
                # Standard input from /dev/null: the closing key wait returns at once.
                command = ("%s < /dev/null" % zopl_demo) if name == "zopl" else "cat lines.txt"
                results[name].append(session.run(command, folder))
    finally:
        session.close()
    return results, None


def measure_idle(zopl_demo, workdir):
    """The share of a core zopl uses in a sleep and in its closing key wait."""
    if shutil.which("tmux") is None:
        return None
    folder = os.path.join(workdir, "idle")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "someScript5.zopl"), "w") as script:
        script.write("sleep 3000\nend\n")
    session = Tmux(workdir)
    shares = {}
    try:
        session.tmux(["send-keys", "-t", "0", "cd %s && %s" % (folder, zopl_demo), "Enter"])
        pid = None
        for _ in range(100):
            found = subprocess.run(["pgrep", "-n", "-P", str(session.server), "sh"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                kids = subprocess.run(["pgrep", "-P", found[0]], capture_output=True,
                                      text=True).stdout.split()
                if kids:
                    pid = int(kids[0])
                    break
            time.sleep(0.05)
        if pid is None:
            return None
        for name, seconds in (("sleep 3000", 2.0), ("key wait", 2.0)):
            time.sleep(0.3)
            before, start = cpu_seconds(pid), time.perf_counter()
            time.sleep(seconds)
            used = cpu_seconds(pid) - before
            shares[name] = used / (time.perf_counter() - start)
            if name == "sleep 3000":
                time.sleep(1.2)  # the sleep ends, the key wait begins
        session.tmux(["send-keys", "-t", "0", "x"])
    finally:
        session.close()
    return shares


def number_text_leads(bindir):
    """numberToText against snprintf, textToNumber against strtod, from bench_number_text."""
    program = os.path.join(bindir, "bench_number_text")
    if not os.access(program, os.X_OK):
        return None
    out = subprocess.run([program, "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    times = {}
    for name, value, unit in re.findall(r"^(\w+)_median\s+([0-9.]+) (ns|us|ms|s)\b", out, re.M):
        times[name] = float(value) * scale[unit]
    try:
        return (times["snprintfFormatter"] / times["numberToText"],
                times["strtodReader"] / times["textToNumber"])
    except KeyError:
        return None


def profile_workloads(zopl, workdir, lines=100000):
    """Instructions per script line by function, from callgrind, or None without valgrind."""
    if shutil.which("valgrind") is None or shutil.which("callgrind_annotate") is None:
        return None
    profiles = {}
    for workload, _ in WORKLOADS:
        script = generate(workdir, workload, lines)
        with open(script, "rb") as f:
            script_lines = f.read().count(b"\n")
        out = os.path.join(workdir, "callgrind.%s" % workload)
        with open(os.devnull, "wb") as sink:
            subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] +
                           zopl.argv_for(script), stdout=sink, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, cwd=zopl.cwd_for(script), check=False)
        if not os.path.exists(out):
            continue
        text = subprocess.run(["callgrind_annotate", out], capture_output=True, text=True).stdout
        rows = []
        total = None
        for line in text.splitlines():
            found = re.match(r"^\s*([0-9,]+) \(\s*([0-9.]+)%\)\s+(.*)$", line)
            if not found:
                continue
            count = int(found.group(1).replace(",", ""))
            if "PROGRAM TOTALS" in found.group(3):
                total = count
                continue
            rows.append((count, function_name(found.group(3))))
        if total:
            profiles[workload] = (total / script_lines,
                                  [(c / script_lines, n) for c, n in rows[:8]])
    return profiles


def function_name(entry):
    """The bare name of a callgrind_annotate entry: "file:function [object]"
    with the namespace of file-local functions, template arguments, the
    parameter list and a return type taken away."""
    name = re.sub(r"\s*\[.*\]$", "", entry.split(":", 1)[-1])
    name = name.replace("(anonymous namespace)::", "")
    while True:
        shorter = re.sub(r"<[^<>]*>", "", name)
        if shorter == name:
            break
        name = shorter
    return name.split("(", 1)[0].split(" ")[-1]


# --- the report --------------------------------------------------------------

def verdict(ok):
    return "met" if ok else "**missed**"


def write_report(path, facts):
    lines = []
    add = lines.append
    add("# Performance")
    add("")
    add("Written by `make bench` (`bench/suite/run_suite.py`) from its own measurements; do not edit "
        "by hand.")
    add("")
    add("Measured %s on a machine with %d cores (shared with other work: figures move from run to "
        "run), release build, %d rounds of zopl and the floor, %d with the peers; scripts of %d "
        "lines. Each ratio is taken within a round, then the median and the range over rounds." %
        (facts["date"], facts["cores"], facts["rounds"], facts["peer_rounds"], facts["lines"]))
    add("")
    add("zopl is `%s`. The floor is `line_copy`: read a line, write a line, with 64 KiB "
        "buffered streams. The peers are data-driven interpreters of the same statements written "
        "for this suite (`bench/suite/peers/`), each checked to give zopl's bytes (up to number "
        "format and line ends) before it is timed." % facts["zopl"])
    add("")
    for message in facts["notes"]:
        add("- " + message)
    if facts["notes"]:
        add("")
    add("## Whole scripts")
    add("")
    peers = facts["peers"]
    results = facts["results"]
    add("| workload | output | zopl s | floor s | zopl / floor |")
    add("|---|---|---|---|---|")
    for workload, title in WORKLOADS:
        for sink in ("null", "file"):
            runs = results[workload].get(sink)
            if not runs:
                continue
            add("| %s | %s | %s | %s | %s |" % (
                title, "/dev/null" if sink == "null" else "a file",
                fmt_range([r[0] for r in runs["zopl"]], 3),
                fmt_range([r[0] for r in runs["floor"]], 3),
                fmt_range(ratios(runs, "zopl", "floor"))))
    add("")
    add("Peak resident memory, MB (median over the runs to /dev/null): zopl, the floor.")
    add("")
    add("| workload | zopl | floor |")
    add("|---|---|---|")
    for workload, title in WORKLOADS:
        runs = results[workload]["null"]
        add("| %s | %.1f | %.1f |" % (title, statistics.median(r[1] for r in runs["zopl"]) / 1024,
                                      statistics.median(r[1] for r in runs["floor"]) / 1024))
    add("")
    if peers:
        add("## Against the peers")
        add("")
        add("Scripts of %d lines of the same workloads, zopl and each peer on the same script in "
            "the same round, to /dev/null. Time ratio zopl / peer, and peak resident memory in MB."
            % facts["peer_lines"])
        add("")
        add("| workload | " + " | ".join("zopl / %s" % p for p in peers) + " | zopl MB | " +
            " | ".join("%s MB" % p for p in peers) + " |")
        add("|---|" + "---|" * (2 * len(peers) + 1))
        for workload, title in WORKLOADS:
            runs = results[workload]["peers"]
            cells = [fmt_range(ratios(runs, "zopl", p)) for p in peers]
            cells.append("%.1f" % (statistics.median(r[1] for r in runs["zopl"]) / 1024))
            cells += ["%.1f" % (statistics.median(r[1] for r in runs[p]) / 1024) for p in peers]
            add("| %s | %s |" % (title, " | ".join(cells)))
        add("")

    add("## Growth with the number of declarations")
    add("")
    add("The declaration workload at four sizes (N declarations, then N prints: 2N lines), to "
        "/dev/null.")
    add("")
    add("| N | zopl s | zopl / floor | time / time at N/2 | peak MB |")
    add("|---|---|---|---|---|")
    sizes, runs, floors = facts["growth"]
    doublings = []
    for i, n in enumerate(sizes):
        times = [r[0] for r in runs[n]]
        per_round = [a[0] / b for a, b in zip(runs[n], floors[n])]
        step = ""
        if i > 0:
            steps = [a[0] / b[0] for a, b in zip(runs[n], runs[sizes[i - 1]])]
            doublings.append(statistics.median(steps))
            step = fmt_range(steps)
        peak = statistics.median(r[1] for r in runs[n]) / 1024
        add("| %d | %s | %s | %s | %.1f |" % (n, fmt_range(times, 3), fmt_range(per_round), step,
                                              peak))
    small, large = sizes[0], sizes[-1]
    bytes_per_entry = ((statistics.median(r[1] for r in runs[large]) -
                        statistics.median(r[1] for r in runs[small])) * 1024 / (large - small))
    add("")
    add("Peak memory grows by %.0f bytes per declared entry (from %d to %d entries)." %
        (bytes_per_entry, small, large))
    add("")

    add("## Terminal")
    add("")
    terminal = facts["terminal"]
    if terminal is None:
        add(facts["terminal_note"])
    else:
        add("100,000 lines of 60 characters into a tmux pane of 80x25, zopl against `cat` of the "
            "same text, alternating; the tmux server's CPU is counted while each runs and until it "
            "has drawn everything.")
        add("")
        add("| | zopl | cat | zopl / cat |")
        add("|---|---|---|---|")
        z, c = terminal["zopl"], terminal["cat"]
        add("| wall s | %s | %s | %s |" % (fmt_range([r[0] for r in z], 3),
                                            fmt_range([r[0] for r in c], 3),
                                            fmt_range([a[0] / b[0] for a, b in zip(z, c)])))
        add("| tmux server CPU s | %s | %s | %s |" % (
            fmt_range([r[1] for r in z], 3), fmt_range([r[1] for r in c], 3),
            fmt_range([a[1] / max(b[1], 0.01) for a, b in zip(z, c)])))
    add("")
    idle = facts["idle"]
    if idle:
        add("Idle waits on a terminal, share of one core: " + ", ".join(
            "%s %.2f%%" % (k, v * 100) for k, v in idle.items()) + ".")
        add("")
    leads = facts["leads"]
    if leads:
        add("Conversions (`bench_number_text`): `numberToText` %.1f times as fast as `snprintf`, "
            "`textToNumber` %.1f times as fast as `strtod`." % leads)
        add("")

    profiles = facts.get("profiles")
    if profiles:
        add("## Where a line's instructions go")
        add("")
        add("callgrind over scripts of each workload made for 100,000 lines (the declaration "
            "workload has twice as many: 100,000 declarations, then 100,000 prints; instructions are counted, "
            "so these figures repeat from run to run, unlike the times): instructions per script "
            "line in all, and the eight functions that take most.")
        add("")
        for workload, title in WORKLOADS:
            if workload not in profiles:
                continue
            total, rows = profiles[workload]
            add("- %s: %.0f per line; %s" % (title, total, ", ".join(
                "`%s` %.0f" % (name.replace("zopl::", ""), count) for count, name in rows)))
        add("")
    notes = os.path.join(HERE, "notes.md")
    if os.path.exists(notes):
        with open(notes) as f:
            add(f.read().rstrip())
        add("")
    add("## Goals")
    add("")
    add("| goal | measured | |")
    add("|---|---|---|")
    for workload in ("text", "number", "mixed"):
        for sink in ("null", "file"):
            r = statistics.median(ratios(results[workload][sink], "zopl", "floor"))
            add("| %s to %s: at most 2x the floor | %.2f | %s |" % (
                workload, "/dev/null" if sink == "null" else "a file", r, verdict(r <= 2)))
    r = statistics.median(ratios(results["declare"]["null"], "zopl", "floor"))
    add("| declarations: at most 4x the floor | %.2f | %s |" % (r, verdict(r <= 4)))
    worst = max(doublings)
    add("| declarations: each doubling at most 2.1x the time | worst %.2f | %s |" %
        (worst, verdict(worst <= 2.1)))
    if terminal is not None:
        t = statistics.median(a[0] / b[0] for a, b in zip(terminal["zopl"], terminal["cat"]))
        cpu = statistics.median(a[1] / max(b[1], 0.01)
                                for a, b in zip(terminal["zopl"], terminal["cat"]))
        add("| terminal: at most 1.5x cat's time | %.2f | %s |" % (t, verdict(t <= 1.5)))
        add("| terminal: at most 2x the tmux server's CPU for cat | %.2f | %s |" %
            (cpu, verdict(cpu <= 2)))
    if idle:
        most = max(idle.values()) * 100
        add("| idle waits under 0.5%% of a core | %.2f%% | %s |" % (most, verdict(most < 0.5)))
    if leads:
        add("| numberToText ahead of snprintf, textToNumber of strtod | %.1fx, %.1fx | %s |" %
            (leads[0], leads[1], verdict(leads[0] > 1 and leads[1] > 1)))
    add("")
    with open(path, "w") as out:
        out.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the release build's bin folder")
    parser.add_argument("--report", required=True)
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    global MEASURED_RUN
    MEASURED_RUN = os.path.join(args.bin, "measured_run")
    rounds = env_int("ZOPL_BENCH_ROUNDS", 3)
    peer_rounds = min(rounds, env_int("ZOPL_BENCH_PEER_ROUNDS", 1))
    lines = env_int("ZOPL_BENCH_LINES", 1000000)
    peer_lines = env_int("ZOPL_BENCH_PEER_LINES", 200000)
    check_lines = env_int("ZOPL_BENCH_CHECK_LINES", 20000)
    workdir = tempfile.mkdtemp(prefix="zopl-suite-")
    try:
        install_peers()
        zopl = zopl_program(args.bin, workdir)
        floor = Program("floor", lambda script: [os.path.join(args.bin, "line_copy"), script])
        scripts = {w: generate(workdir, w, lines) for w, _ in WORKLOADS}
        peer_scripts = {w: generate(workdir, w, peer_lines) for w, _ in WORKLOADS}
        check_scripts = {w: generate(workdir, w, check_lines) for w, _ in WORKLOADS}
        peers, notes = peer_programs()
        note("checking the peers' output")
        peers, differ = check_peers(zopl, peers, check_scripts, workdir)
        notes += differ
        results = measure_workloads(zopl, floor, peers, scripts, peer_scripts, rounds, peer_rounds,
                                    workdir)
        note("growth series")
        growth = measure_growth(zopl, floor, workdir, rounds)
        note("terminal pair")
        demo = os.path.join(args.bin, "zopl-demo")
        terminal, terminal_note = measure_terminal(demo, workdir, rounds)
        idle = measure_idle(demo, workdir)
        leads = number_text_leads(args.bin)
        note("profiles")
        profiles = profile_workloads(zopl, workdir)
        facts = dict(date=datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"),
                     cores=os.cpu_count(), rounds=rounds, peer_rounds=peer_rounds, lines=lines,
                     peer_lines=peer_lines,
                     zopl=" ".join(os.path.basename(a) for a in zopl.argv_for("FILE")),
                     notes=notes,
                     peers=[p.name for p in peers], results=results, growth=growth,
                     terminal=terminal, terminal_note=terminal_note, idle=idle, leads=leads,
                     profiles=profiles)
        write_report(args.report, facts)
        note("wrote " + args.report)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
