#!/usr/bin/env python3
"""The whole-program benchmark suite behind `make bench`.

Generates seeded scripts and times, in interleaved rounds, zopl against the
line-copy floor, against its peers in other languages, against itself at
growing sizes and in its other modes (--trace, --check, a script from text),
its waits, its start-up and its output into a terminal; then writes
docs/performance.md from what it measured. Every ratio is taken within one
round, then summed up as the median and the range over the rounds.

Environment: ZOPL_BENCH_ROUNDS (rounds of every measurement, default 5),
ZOPL_BENCH_LINES (lines of the main workloads and the largest size of the
growth series, default 1000000), ZOPL_BENCH_PEER_LINES (lines of the scripts
zopl and the peers are timed on, default 200000).
"""
import argparse
import concurrent.futures
import datetime
import fcntl
import glob
import os
import pty
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# (name, short name, title, the most zopl / floor may be, whether it is also run into a file)
WORKLOADS = [
    ("text", "text", '`print "text"`', 1.1, True),
    ("few_numbers", "numbers, 100 names", "`print v` of assorted numbers (100 names)", 1.5,
     True),
    ("number", "numbers", "`print v` of assorted numbers (1,000 names)", 1.5, True),
    ("small_mixed", "mixed, 50 names",
     "a mixed script of 50 names (prints, comments, declarations, blank lines)", 1.2, True),
    ("mixed", "the suite's mixed",
     "the suite's mixed script (the same mix, prints of names drawn from up to 200,000)", 1.8,
     True),
    ("declare", "in-order declarations",
     "declarations of distinct names, then a print of each, in order", None, False),
    ("shuffled", "shuffled declarations",
     "the same declarations in one random order, then the prints in another", 2.5, False),
]
# The runner's other modes against a plain run, on every workload.
TRACE_GOAL = 1.3
CHECK_GOAL = 0.7
FROM_TEXT_GOAL = 1.1
GROWTH_GOAL = 2.05
BYTES_PER_ENTRY_GOAL = 40
TITLES = {name: title for name, _, title, _, _ in WORKLOADS}
SHORT = {name: short for name, short, _, _, _ in WORKLOADS}
REPORT_START = b"\r\nSCRIPT ENDED.\r\n"
# What the peers run in: bytes, whatever the session's locale.
PEER_ENVIRONMENT = dict(os.environ, LC_ALL="C")


def env_int(name, default):
    try:
        return max(1, int(os.environ.get(name, default)))
    except ValueError:
        return default


STARTED = time.perf_counter()


def note(message):
    print("bench: %3.0f s: %s" % (time.perf_counter() - STARTED, message), file=sys.stderr,
          flush=True)


class Program:
    """One program the suite times: argv for a script path, and how it runs."""

    def __init__(self, name, argv_for, cwd_for=None, env=None, quiet=False, statuses=(0,)):
        self.name = name
        self.argv_for = argv_for
        self.cwd_for = cwd_for or (lambda script: None)
        self.env = env
        self.quiet = quiet  # its standard error goes to /dev/null
        self.statuses = statuses


MEASURED_RUN = None  # bin/measured_run, set by main


class Run:
    """Wall seconds, peak resident kilobytes and processor seconds of one
    run, and what the program itself wrote to standard error."""

    def __init__(self, wall, kilobytes, cpu, said):
        self.wall = wall
        self.kilobytes = kilobytes
        self.cpu = cpu
        self.said = said


def run_timed(program, script, sink, repeat=1):
    """One run (or the mean of `repeat`) of `program` on `script`, its output to `sink`."""
    options = (["-q"] if program.quiet else []) + (["-n", str(repeat)] if repeat > 1 else [])
    with open(sink, "wb") as out:
        child = subprocess.run([MEASURED_RUN] + options + program.argv_for(script), stdout=out,
                               stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               cwd=program.cwd_for(script), env=program.env)
    if child.returncode not in program.statuses:
        raise RuntimeError("%s failed on %s (status %d): %s" % (
            program.name, script, child.returncode, child.stderr.decode(errors="replace")))
    words = child.stderr.split()
    return Run(float(words[-3]), int(words[-2]), float(words[-1]), words[:-3])


def in_rounds(rounds, groups, label):
    """Runs each group's jobs once a round, the groups one after the other
    and the jobs of a group in an order that moves on each round, so that
    no program always runs first. groups: [(key, [(name, job)])]; returns
    {key: {name: [what the job gave, a round each]}}."""
    results = {key: {name: [] for name, _ in jobs} for key, jobs in groups}
    for round_number in range(rounds):
        for key, jobs in groups:
            shift = round_number % len(jobs)
            for name, job in jobs[shift:] + jobs[:shift]:
                results[key][name].append(job())
        note("%s: round %d of %d done" % (label, round_number + 1, rounds))
    return results


def ratios(runs, top, bottom, value=lambda run: run.wall):
    """top / bottom within each round."""
    return [value(a) / value(b) for a, b in zip(runs[top], runs[bottom])]


def summary(values):
    return statistics.median(values), min(values), max(values)


def fmt_range(values, digits=2):
    """The median and the range: "1.02 [0.71-1.16]"."""
    mid, low, high = summary(values)
    if len(values) == 1:
        return "%.*f" % (digits, mid)
    return "%.*f [%.*f-%.*f]" % (digits, mid, digits, low, digits, high)


def median_mb(runs):
    return statistics.median(r.kilobytes for r in runs) / 1024


# --- the programs -------------------------------------------------------------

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
    """The peers whose interpreter is installed, and a line for each that is not."""
    peers, missing = [], []
    awk = os.path.join(HERE, "peers", "interp.awk")
    candidates = [
        ("mawk", ["mawk", "-f", awk], "mawk"),
        ("gawk", ["gawk", "-f", awk], "gawk"),
        ("lua5.4", ["lua5.4", os.path.join(HERE, "peers", "interp.lua")], "lua5.4"),
        ("python3", [sys.executable, os.path.join(HERE, "peers", "interp.py")], "python3"),
    ]
    for name, argv, package in candidates:
        if shutil.which(argv[0]) is None:
            missing.append("%s: not installed (Debian package %s); left out" % (name, package))
            continue
        peers.append(Program(name, lambda script, argv=argv: argv + [script],
                             env=PEER_ENVIRONMENT))
    return peers, missing


def install_peers():
    """Installs the peers' Debian packages where this is root with apt."""
    wanted = [p for p in ("mawk", "gawk", "lua5.4") if shutil.which(p) is None]
    if not wanted or os.geteuid() != 0 or shutil.which("apt-get") is None:
        return
    note("installing " + " ".join(wanted))
    subprocess.run(["apt-get", "install", "-y", "-q"] + wanted, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)


def script_path(workdir, workload, lines):
    return os.path.join(workdir, "%s-%d.zopl" % (workload, lines))


def generate(workdir, workload, lines):
    path = script_path(workdir, workload, lines)
    if not os.path.exists(path):
        generate_all(workdir, [(workload, lines)])
    return path


# Scripts are made and peers checked this many at a time, before any timing.
AT_ONCE = 4


def generate_all(workdir, wanted):
    """Makes the scripts that are not there yet, AT_ONCE at a time."""
    # Once each, where sizes coincide (the peers' lines and a size of the growth series).
    waiting = [(w, n) for w, n in dict.fromkeys(wanted)
               if not os.path.exists(script_path(workdir, w, n))]
    running = []
    while waiting or running:
        while waiting and len(running) < AT_ONCE:
            workload, lines = waiting.pop()
            path = script_path(workdir, workload, lines)
            out = open(path + ".part", "wb")
            child = subprocess.Popen([sys.executable, os.path.join(HERE, "gen_script.py"),
                                      workload, str(lines)], stdout=out)
            running.append((child, out, path))
        child, out, path = running.pop(0)
        if child.wait() != 0:
            raise RuntimeError("gen_script.py failed for " + path)
        out.close()
        os.rename(path + ".part", path)


# --- a peer gives zopl's bytes --------------------------------------------------

def script_output(raw):
    """zopl's output without the demo host's closing report."""
    at = raw.rfind(REPORT_START)
    return raw[:at] if at >= 0 else raw


def first_difference(expected, got):
    """None when the outputs are the same bytes, else where they part."""
    if expected == got:
        return None
    a, b = expected.split(b"\n"), got.split(b"\n")
    for number, (x, y) in enumerate(zip(a, b), 1):
        if x != y:
            return "line %d: %r against zopl's %r" % (number, y[:60], x[:60])
    return "%d lines against zopl's %d" % (len(b), len(a))


def check_peers(zopl, peers, scripts, workdir):
    """The peers that give zopl's bytes on every workload's timed script,
    and a line for each one that does not."""

    def output(program, workload):
        path = os.path.join(workdir, "check-%s-%s.out" % (program.name, workload))
        run_timed(program, scripts[workload], path)
        with open(path, "rb") as f:
            raw = f.read()
        os.remove(path)
        return script_output(raw)

    with concurrent.futures.ThreadPoolExecutor(AT_ONCE) as pool:
        expected = dict(zip(scripts, pool.map(lambda w: output(zopl, w), scripts)))
        jobs = [(peer, w) for peer in peers for w in scripts]
        problems = pool.map(lambda job: first_difference(expected[job[1]], output(*job)), jobs)
        failed = {}
        for (peer, workload), problem in zip(jobs, problems):
            if problem and peer.name not in failed:
                failed[peer.name] = "%s differs from zopl on %s (%s); left out" % (
                    peer.name, workload, problem)
    return [p for p in peers if p.name not in failed], list(failed.values())


# --- the measurements -----------------------------------------------------------

def measure_workloads(zopl, floor, peers, scripts, peer_scripts, rounds, workdir):
    """zopl and the floor on the main scripts, to /dev/null ("null") and to a
    file ("file"), and zopl and the peers on the peer scripts ("peers"), in
    the same rounds. Returns {(workload, group): {program: [Run]}}."""
    sinks = {"null": os.devnull, "file": os.path.join(workdir, "out.bin")}
    groups = []
    for workload, _, _, _, to_file in WORKLOADS:
        for sink_name, sink in sinks.items():
            if sink_name == "file" and not to_file:
                continue
            groups.append(((workload, sink_name), [
                (p.name, lambda p=p, s=scripts[workload], sink=sink: run_timed(p, s, sink))
                for p in (floor, zopl)]))
        if peers:
            groups.append(((workload, "peers"), [
                (p.name, lambda p=p, s=peer_scripts[workload]: run_timed(p, s, os.devnull))
                for p in [zopl] + peers]))
    return in_rounds(rounds, groups, "workloads")


def growth_sizes(lines):
    return [lines // 8, lines // 4, lines // 2, lines]


def measure_growth(zopl, floor, workdir, rounds, lines):
    """The in-order and the shuffled declarations at four sizes, each double the last."""
    groups = []
    for workload in ("declare", "shuffled"):
        for n in growth_sizes(lines):
            script = generate(workdir, workload, n)
            groups.append(((workload, n), [
                (p.name, lambda p=p, s=script: run_timed(p, s, os.devnull))
                for p in (floor, zopl)]))
    return in_rounds(rounds, groups, "growth")


def measure_modes(runner, scripts, rounds):
    """A plain run against --trace (its lines to /dev/null) and --check."""
    plain = Program("run", lambda s: [runner, s], quiet=True)
    trace = Program("trace", lambda s: [runner, "--trace", s], quiet=True)
    check = Program("check", lambda s: [runner, "--check", s], quiet=True, statuses=(0, 1))
    groups = []
    for workload, _, _, _, _ in WORKLOADS:
        for mode in (trace, check):
            groups.append(((mode.name, workload), [
                (p.name, lambda p=p, s=scripts[workload]: run_timed(p, s, os.devnull))
                for p in (plain, mode)]))
    return in_rounds(rounds, groups, "modes")


def count_syscalls(runner, workdir, lines=20000):
    """The system calls of a plain run, --trace and --check on the suite's
    mixed script made for `lines` lines, from `strace -c`, or None without
    strace: {mode: (all calls, [(calls, name)] most first)}."""
    if shutil.which("strace") is None:
        return None
    script = generate(workdir, "mixed", lines)
    counts = {}
    for mode, options in (("run", []), ("trace", ["--trace"]), ("check", ["--check"])):
        table = os.path.join(workdir, "strace-%s.txt" % mode)
        subprocess.run(["strace", "-f", "-c", "-o", table, runner] + options + [script],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL, check=False)
        rows = []
        try:
            with open(table) as f:
                for line in f:
                    words = line.split()
                    if len(words) in (5, 6) and words[3].isdigit() and words[-1] != "total":
                        rows.append((int(words[3]), words[-1]))
        except OSError:
            return None
        rows.sort(reverse=True)
        counts[mode] = (sum(c for c, _ in rows), rows[:4])
    return counts


def count_findings(runner, script):
    child = subprocess.run([runner, "--check", script], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    return child.stdout.count(b"\n")


def measure_sources(source_run, scripts, rounds):
    """ScriptRun::fromText against fromFile: the seconds source_run gives, and the peaks."""
    groups = []
    for workload, _, _, _, _ in WORKLOADS:
        groups.append((workload, [
            (mode, lambda mode=mode, s=scripts[workload]: run_timed(
                Program(mode, lambda script: [source_run, mode, script]), s, os.devnull))
            for mode in ("none", "file", "text")]))
    return in_rounds(rounds, groups, "fromText")


def task_counts(pid):
    """The voluntary context switches (each one a sleep that ended) and the
    processor seconds of all of a process's threads."""
    switches, cpu = 0, 0
    for task in glob.glob("/proc/%d/task/*" % pid):
        try:
            with open(task + "/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        switches += int(line.split()[1])
            with open(task + "/schedstat") as f:
                cpu += int(f.read().split()[0])
        except OSError:
            pass
    return switches, cpu / 1e9


def measure_idle(runner, workdir, rounds, seconds=1.0):
    """Wake-ups a second and the share of a core of zopl in a key wait (a
    bare "sleep") and in a timed wait, on a pseudo-terminal of its own,
    sampled over `rounds` windows of `seconds` each."""
    folder = os.path.join(workdir, "idle")
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "wait.zopl")
    with open(script, "w") as f:
        f.write("sleep\nsleep 600000\nend\n")
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def own_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    child = subprocess.Popen([runner, script], stdin=slave, stdout=slave, stderr=slave,
                             preexec_fn=own_terminal, close_fds=True)
    os.close(slave)

    def answer():
        # Reads what zopl draws, and tells it where the cursor is when it asks.
        while True:
            try:
                data = os.read(master, 4096)
            except OSError:
                return
            if not data:
                return
            if b"\x1b[6n" in data:
                os.write(master, b"\x1b[1;1R")

    threading.Thread(target=answer, daemon=True).start()
    results = {}
    try:
        time.sleep(1.0)
        for name in ("key wait", "timed wait"):
            results[name] = []
            for _ in range(rounds):
                switches, cpu = task_counts(child.pid)
                start = time.perf_counter()
                time.sleep(seconds)
                after, cpu_after = task_counts(child.pid)
                elapsed = time.perf_counter() - start
                if child.poll() is not None:
                    note("zopl left its %s before it was measured; the waits are left out" % name)
                    return None
                results[name].append(((after - switches) / elapsed, (cpu_after - cpu) / elapsed))
            os.write(master, b"x")  # ends this wait; the next begins
            time.sleep(0.5)
        try:
            child.wait(timeout=10)
        except subprocess.TimeoutExpired:
            note("zopl did not end its timed wait at a key; it is stopped")
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        os.close(master)
    return results


def measure_startup(runner, workdir, rounds, repeat=20):
    """The mean seconds of a run of a one-line script, against the empty
    programs of mawk and Lua where they are installed."""
    script = os.path.join(workdir, "one_line.zopl")
    with open(script, "w") as f:
        f.write('print "hello"\n')
    programs = [Program("zopl", lambda s: [runner, s])]
    missing = []
    for name, argv in (("mawk", ["mawk", "BEGIN{}"]), ("lua5.4", ["lua5.4", "-e", ""])):
        if shutil.which(argv[0]) is None:
            missing.append(name)
        else:
            programs.append(Program(name, lambda s, argv=argv: argv, env=PEER_ENVIRONMENT))
    groups = [("start-up", [(p.name, lambda p=p: run_timed(p, script, os.devnull, repeat))
                            for p in programs])]
    return in_rounds(rounds, groups, "start-up")["start-up"], missing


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
        note("terminal: %d rounds done" % rounds)
    finally:
        session.close()
    return results


def number_text_leads(bindir, rounds):
    """numberToText against snprintf, textToNumber against strtod, from bench_number_text."""
    program = os.path.join(bindir, "bench_number_text")
    if not os.access(program, os.X_OK):
        return None
    out = subprocess.run([program, "--benchmark_repetitions=%d" % max(2, rounds),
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


def callgrind_text(argv, out, cwd=None):
    """callgrind_annotate's table of a run of argv (output and errors to /dev/null), or None."""
    with open(os.devnull, "wb") as sink:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv,
                       stdout=sink, stderr=sink, stdin=subprocess.DEVNULL, cwd=cwd, check=False)
    if not os.path.exists(out):
        return None
    return subprocess.run(["callgrind_annotate", out], capture_output=True, text=True).stdout


def program_total(text):
    found = re.search(r"^\s*([0-9,]+) \(\s*100\.0%\)\s+PROGRAM TOTALS", text or "", re.M)
    return int(found.group(1).replace(",", "")) if found else None


def profile_workloads(zopl, runner, workdir, lines=100000):
    """Instructions per script line by function, from callgrind, and the
    runner's instructions per line in each mode, or None without valgrind."""
    if shutil.which("valgrind") is None or shutil.which("callgrind_annotate") is None:
        return None
    profiles = {}
    for workload, _, _, _, _ in WORKLOADS:
        script = generate(workdir, workload, lines)
        with open(script, "rb") as f:
            script_lines = f.read().count(b"\n")
        modes = {}
        if os.access(runner, os.X_OK):
            for mode, options in (("run", []), ("trace", ["--trace"]), ("check", ["--check"])):
                total = program_total(callgrind_text(
                    [runner] + options + [script],
                    os.path.join(workdir, "callgrind.%s.%s" % (mode, workload))))
                if total:
                    modes[mode] = total / script_lines
        text = callgrind_text(zopl.argv_for(script),
                              os.path.join(workdir, "callgrind.%s" % workload),
                              zopl.cwd_for(script))
        if text is None:
            continue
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
                                  [(c / script_lines, n) for c, n in rows[:8]], modes)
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


def commit_of_tree():
    """The commit measured, and whether the tree had changes beside it."""
    try:
        commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=HERE,
                                capture_output=True, text=True, check=True).stdout.strip()
        # The report itself is what a run changes: it does not count.
        changed = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no", "--",
                                  ":(top)", ":(top,exclude)docs/performance.md"],
                                 cwd=HERE, capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "an unknown commit"
    return commit + (" with uncommitted changes" if changed else "")


# --- the report -----------------------------------------------------------------

PEERS_WRITTEN = (
    "The peers are interpreters of the statements these scripts use (`dim`, `print` and `end`; "
    "not `input`, `sleep`, `cls`, `rnd` or `timer`), one in each language "
    "(`bench/suite/peers/`), written as a programmer of that language writes one for these "
    "scripts. Each recognises the common line shapes - `print \"text\"`, `print v`, "
    "`print \"text\"; v`, `dim v = number`, comments and blank lines - with the language's "
    "own means (an awk pattern per shape; anchored Lua patterns picked by the line's first "
    "byte; Python bytes methods) and reads them straight from the line; every other line goes "
    "through a general tokenizer that follows zopl's rules for blanks, quotes and comments. "
    "Each keeps its variables in the language's own hash table (an awk array, a Lua table, a "
    "Python dict), shows a number when it prints it as zopl shows numbers (16 significant "
    "digits with the language's printf, and zopl's exponent form below 0.1 and from 10^16 up), "
    "and writes through the language's buffered output. The awk one runs under mawk and under "
    "gawk; all of them run with `LC_ALL=C`, on bytes. Before anything is timed, each peer runs "
    "the very scripts it is timed on and must give zopl's output byte for byte; one that "
    "differs is left out, with the first difference in the notes below.")


def verdict(ok):
    return "met" if ok else "**missed**"


class Report:
    def __init__(self):
        self.lines = []
        self.goals = []

    def add(self, line=""):
        self.lines.append(line)

    def table(self, header, rows):
        self.add("| " + " | ".join(header) + " |")
        self.add("|" + "---|" * len(header))
        for row in rows:
            self.add("| " + " | ".join(row) + " |")
        self.add()

    def goal(self, what, measured, ok):
        self.goals.append((what, measured, verdict(ok)))


def cpu(run):
    return run.cpu


def goal_figures(by_cpu, by_wall):
    """A goal's measured cell: the processor-time ratio it is judged on, then the wall one."""
    return "%s (wall %s)" % (fmt_range(by_cpu), fmt_range(by_wall))


def report_workloads(rep, facts):
    results = facts["results"]
    rep.add("## Whole scripts against the floor")
    rep.add()
    rep.add("Scripts of %d lines (the declaration workloads: %d declarations, then as many "
            "prints). zopl's and the floor's processor seconds, and zopl / floor within each "
            "round in processor time and in wall time." % (facts["lines"], facts["lines"]))
    rep.add()
    rows = []
    for workload, short, title, goal, _ in WORKLOADS:
        for sink in ("null", "file"):
            runs = results.get((workload, sink))
            if not runs:
                continue
            by_cpu = ratios(runs, "zopl", "floor", cpu)
            by_wall = ratios(runs, "zopl", "floor")
            rows.append([title, "/dev/null" if sink == "null" else "a file",
                         fmt_range([r.cpu for r in runs["zopl"]], 3),
                         fmt_range([r.cpu for r in runs["floor"]], 3), fmt_range(by_cpu),
                         fmt_range(by_wall), "%.1f" % median_mb(runs["zopl"]),
                         "%.1f" % median_mb(runs["floor"])])
            if sink == "null" and goal is not None:
                rep.goal("%s: zopl / floor <= %.1f" % (short, goal),
                         goal_figures(by_cpu, by_wall), statistics.median(by_cpu) <= goal)
    rep.table(["workload", "output", "zopl s", "floor s", "zopl / floor", "wall: zopl / floor",
               "zopl MB", "floor MB"], rows)


def report_peers(rep, facts):
    peers = facts["peers"]
    results = facts["results"]
    rep.add("## Against the peers")
    rep.add()
    rep.add(PEERS_WRITTEN)
    rep.add()
    if not peers:
        rep.add("No peer was timed.")
        rep.add()
        return
    rep.add("Scripts of %d lines of the same workloads (the declaration workloads: %d "
            "declarations, then as many prints), zopl and each peer on the same script in the "
            "same round, to /dev/null. zopl / peer is the ratio of their processor times within "
            "each round: below 1 zopl is faster, 0.125 is 8 times as fast." % (
                facts["peer_lines"], facts["peer_lines"]))
    rep.add()
    for clock, value in (("processor", cpu), ("wall", lambda r: r.wall)):
        rows = []
        for workload, _, title, _, _ in WORKLOADS:
            runs = results[(workload, "peers")]
            rows.append([title, fmt_range([value(r) for r in runs["zopl"]], 3)] +
                        [fmt_range(ratios(runs, "zopl", p, value)) for p in peers])
        if clock == "wall":
            rep.add("The same runs in wall time:")
            rep.add()
        rep.table(["workload", "zopl s"] + ["zopl / %s" % p for p in peers], rows)
    rep.add("The peers' processor seconds, and the peak resident memory in MB (medians).")
    rep.add()
    rows = []
    for workload, _, title, _, _ in WORKLOADS:
        runs = results[(workload, "peers")]
        rows.append([title] + ["%.3f" % statistics.median(r.cpu for r in runs[p])
                               for p in peers] +
                    ["%.1f" % median_mb(runs[p]) for p in ["zopl"] + peers])
    rep.table(["workload"] + ["%s s" % p for p in peers] +
              ["%s MB" % p for p in ["zopl"] + peers], rows)
    for peer in peers:
        worst = max((statistics.median(ratios(results[(w, "peers")], "zopl", peer, cpu)), w)
                    for w, _, _, _, _ in WORKLOADS)
        by_wall = statistics.median(ratios(results[(worst[1], "peers")], "zopl", peer))
        limit, words = (0.125, "at least 8 times as fast as") if peer == "mawk" else (
            1.0, "faster than")
        rep.goal("%s the %s peer on every workload (zopl / %s <= %g)" % (words, peer, peer,
                                                                        limit),
                 "worst %.2f (%s; wall %.2f)" % (worst[0], SHORT[worst[1]], by_wall),
                 worst[0] <= limit)


def report_growth(rep, facts):
    growth = facts["growth"]
    rep.add("## Growth with the number of declarations")
    rep.add()
    rep.add("Each workload at four sizes (N declarations, then N prints: 2N lines), to "
            "/dev/null; zopl's processor seconds, and its time at N against its time at N/2 "
            "within each round, in processor time and in wall time.")
    rep.add()
    for workload in ("declare", "shuffled"):
        sizes = growth_sizes(facts["lines"])
        rows = []
        steps_cpu, steps_wall = [], []
        for i, n in enumerate(sizes):
            runs = growth[(workload, n)]
            step, wall_step = "", ""
            if i > 0:
                before = growth[(workload, sizes[i - 1])]["zopl"]
                steps_cpu.append([a.cpu / b.cpu for a, b in zip(runs["zopl"], before)])
                steps_wall.append([a.wall / b.wall for a, b in zip(runs["zopl"], before)])
                step, wall_step = fmt_range(steps_cpu[-1]), fmt_range(steps_wall[-1])
            rows.append([str(n), fmt_range([r.cpu for r in runs["zopl"]], 3),
                         fmt_range(ratios(runs, "zopl", "floor", cpu)), step, wall_step,
                         "%.1f" % median_mb(runs["zopl"])])
        rep.add("%s:" % TITLES[workload].capitalize())
        rep.add()
        rep.table(["N", "zopl s", "zopl / floor", "time / time at N/2",
                   "wall: time / time at N/2", "zopl MB"], rows)
        small, large = sizes[0], sizes[-1]
        per_entry = ((median_mb(growth[(workload, large)]["zopl"]) -
                      median_mb(growth[(workload, small)]["zopl"])) * 1024 * 1024 /
                     (large - small))
        rep.add("Peak memory grows by %.0f bytes per declared entry (from %d to %d entries)." %
                (per_entry, small, large))
        rep.add()
        rep.goal("%s: each doubling of N <= %.2fx the time" % (SHORT[workload], GROWTH_GOAL),
                 "%s (wall %s)" % (", ".join(fmt_range(s) for s in steps_cpu),
                                   ", ".join("%.2f" % statistics.median(s)
                                             for s in steps_wall)),
                 max(statistics.median(s) for s in steps_cpu) <= GROWTH_GOAL)
        rep.goal("%s: peak memory <= %d bytes per declared entry" % (SHORT[workload],
                                                                   BYTES_PER_ENTRY_GOAL),
                 "%.0f bytes (from %d to %d entries)" % (per_entry, small, large),
                 per_entry <= BYTES_PER_ENTRY_GOAL)


def report_modes(rep, facts):
    modes = facts["modes"]
    rep.add("## The runner's other modes")
    rep.add()
    if modes is None:
        rep.add(facts["modes_note"])
        rep.add()
        return
    rep.add("The same scripts of %d lines: a plain `zopl FILE` against `zopl --trace FILE` "
            "with the traced lines going to /dev/null, and against `zopl --check FILE` (its "
            "findings to /dev/null), within each round; output to /dev/null. Processor "
            "seconds, and mode / run in processor time and in wall time." % facts["lines"])
    rep.add()
    rows = []
    checks = []
    for workload, _, _, _, _ in WORKLOADS:
        checks += [("trace", workload, "`--trace 2>/dev/null`", None),
                   ("check", workload, "`--check`", facts["findings"][workload])]
    for mode, workload, shown, findings in checks:
        runs = modes[(mode, workload)]
        by_cpu = ratios(runs, mode, "run", cpu)
        by_wall = ratios(runs, mode, "run")
        rows.append([shown, TITLES[workload], "" if findings is None else str(findings),
                     fmt_range([x.cpu for x in runs["run"]], 3),
                     fmt_range([x.cpu for x in runs[mode]], 3), fmt_range(by_cpu),
                     fmt_range(by_wall)])
        if mode == "trace":
            rep.goal("`zopl --trace FILE 2>/dev/null` <= %.1fx a plain run (%s)" % (
                TRACE_GOAL, SHORT[workload]), goal_figures(by_cpu, by_wall),
                statistics.median(by_cpu) <= TRACE_GOAL)
        else:
            rep.goal("`zopl --check FILE` <= %.1fx a run (%s; %d findings)" % (
                CHECK_GOAL, SHORT[workload], findings), goal_figures(by_cpu, by_wall),
                statistics.median(by_cpu) <= CHECK_GOAL)
    rep.table(["mode", "script", "findings", "run s", "mode s", "mode / run",
               "wall: mode / run"], rows)
    syscalls = facts["syscalls"]
    if syscalls:
        rep.add("System calls of each on the suite's mixed script made for 20,000 lines "
                "(`strace -f -c`; the mode's own output to /dev/null):")
        rep.add()
        rep.table(["", "system calls", "the most made"], [
            [mode, str(syscalls[mode][0]),
             ", ".join("%s %d" % (name, calls) for calls, name in syscalls[mode][1])]
            for mode in ("run", "trace", "check")])


def report_sources(rep, facts):
    sources = facts["sources"]
    rep.add("## A script from text against a script from a file")
    rep.add()
    rep.add("`bench/suite/source_run.cpp`, on `<zopl/zopl.h>` alone, reads the script's bytes "
            "into a string, then runs it in the standard context (output to /dev/null) made "
            "with `ScriptRun::fromFile` from the file or with `ScriptRun::fromText` from the "
            "string, and times the making, the run and the flush itself: processor seconds, "
            "and fromText / fromFile within each round in processor time and in wall time. The "
            "added memory is the peak resident size less that of the same program run with "
            "nothing made (which holds the same string and the same context), against the "
            "script's size.")
    rep.add()
    rows = []
    for workload, _, _, _, _ in WORKLOADS:
        runs = sources[workload]
        size = facts["sizes"][workload]
        base = median_mb(runs["none"])
        # source_run says "WALL CPU" of what it timed.
        by_cpu = [float(t.said[-1]) / float(f.said[-1]) for t, f in zip(runs["text"],
                                                                         runs["file"])]
        by_wall = [float(t.said[-2]) / float(f.said[-2]) for t, f in zip(runs["text"],
                                                                          runs["file"])]
        added_text = [(t.kilobytes - b.kilobytes) * 1024 / size
                      for t, b in zip(runs["text"], runs["none"])]
        added_file = [(f.kilobytes - b.kilobytes) * 1024 / size
                      for f, b in zip(runs["file"], runs["none"])]
        rows.append([TITLES[workload], "%.1f" % (size / 1048576.0),
                     fmt_range([float(f.said[-1]) for f in runs["file"]], 3),
                     fmt_range([float(t.said[-1]) for t in runs["text"]], 3),
                     fmt_range(by_cpu), fmt_range(by_wall), "%.1f" % base,
                     "%.1f" % (median_mb(runs["file"]) - base),
                     "%.1f" % (median_mb(runs["text"]) - base),
                     fmt_range(added_file), fmt_range(added_text)])
        rep.goal("`fromText` <= %.1fx `fromFile` in time (%s)" % (FROM_TEXT_GOAL,
                                                                   SHORT[workload]),
                 goal_figures(by_cpu, by_wall), statistics.median(by_cpu) <= FROM_TEXT_GOAL)
        # A declaring script's memory holds its variables too: judged on the others.
        if workload in ("text", "number", "mixed"):
            rep.goal("`fromText` adds <= 1.5x the script's size in memory (%s)" %
                     SHORT[workload], fmt_range(added_text),
                     statistics.median(added_text) <= 1.5)
    rep.table(["script", "size MB", "fromFile s", "fromText s", "fromText / fromFile",
               "wall: fromText / fromFile", "baseline MB", "fromFile adds MB",
               "fromText adds MB", "fromFile adds / size", "fromText adds / size"], rows)
    rep.add("A declaring script's added memory holds its variables too, with either source.")
    rep.add()


def report_idle(rep, facts):
    idle = facts["idle"]
    rep.add("## Waiting")
    rep.add()
    if idle is None:
        rep.add("Left out: no `zopl` runner, or it did not wait on its pseudo-terminal.")
        rep.add()
        return
    rep.add("`zopl` runs `sleep` (a wait for a key), then `sleep 600000`, on a pseudo-terminal "
            "of its own that nothing types on; over %d windows of one second each the suite "
            "counts the voluntary context switches of all its threads (each one a sleep that "
            "ended: a wake-up) and their processor time, from /proc." % facts["rounds"])
    rep.add()
    rows = []
    for name in ("key wait", "timed wait"):
        samples = idle[name]
        rows.append([name, fmt_range([s[0] for s in samples], 1),
                     fmt_range([s[1] * 100 for s in samples], 3)])
    rep.table(["wait", "wake-ups a second", "% of a core"], rows)
    key = [s[0] for s in idle["key wait"]]
    rep.goal("a key wait: no wake-ups while nothing happens", fmt_range(key, 1) + " a second",
             statistics.median(key) == 0)


def report_startup(rep, facts):
    if facts["startup"] is None:
        return
    runs, missing = facts["startup"]
    rep.add("## Start-up")
    rep.add()
    rep.add("The mean time of a run over 20 runs one after the other (the output to "
            "/dev/null): `zopl` on a one-line script (`print \"hello\"`), `mawk 'BEGIN{}'`, "
            "`lua5.4 -e ''`; a round runs each of them. Wall time, and the processor time "
            "(user and system) that a loaded machine moves less.")
    rep.add()
    others = [p for p in runs if p != "zopl"]
    rows = []
    for p in runs:
        rows.append([p, fmt_range([r.wall * 1000 for r in runs[p]]),
                     fmt_range([r.cpu * 1000 for r in runs[p]])] +
                    (["", ""] if p == "zopl" else [
                        fmt_range(ratios(runs, "zopl", p)),
                        fmt_range(ratios(runs, "zopl", p, cpu))]))
    rep.table(["program", "wall ms", "processor ms", "zopl / it, wall",
               "zopl / it, processor"], rows)
    for p in missing:
        rep.add("%s: not installed; left out." % p)
        rep.add()
    if "mawk" in runs:
        by_cpu = ratios(runs, "zopl", "mawk", cpu)
        rep.goal("start-up of a one-line script <= `mawk 'BEGIN{}'`",
                 goal_figures(by_cpu, ratios(runs, "zopl", "mawk")),
                 statistics.median(by_cpu) <= 1.0)


def report_terminal(rep, facts):
    terminal = facts["terminal"]
    rep.add("## Terminal")
    rep.add()
    if terminal is None:
        rep.add("tmux not installed; the terminal pair is left out.")
        rep.add()
        return
    rep.add("100,000 lines of 60 characters into a tmux pane of 80x25, zopl (the demo host) "
            "against `cat` of the same text, alternating; the tmux server's CPU is counted "
            "while each runs and until it has drawn everything.")
    rep.add()
    z, c = terminal["zopl"], terminal["cat"]
    wall = [a[0] / b[0] for a, b in zip(z, c)]
    cpu = [a[1] / max(b[1], 0.01) for a, b in zip(z, c)]
    rep.table(["", "zopl", "cat", "zopl / cat"], [
        ["wall s", fmt_range([r[0] for r in z], 3), fmt_range([r[0] for r in c], 3),
         fmt_range(wall)],
        ["tmux server CPU s", fmt_range([r[1] for r in z], 3), fmt_range([r[1] for r in c], 3),
         fmt_range(cpu)]])
    rep.goal("terminal: <= 1.5x `cat`'s time", fmt_range(wall), statistics.median(wall) <= 1.5)
    rep.goal("terminal: <= 1.5x the tmux server's CPU for `cat`", fmt_range(cpu),
             statistics.median(cpu) <= 1.5)


def report_profiles(rep, facts):
    leads = facts["leads"]
    if leads:
        rep.add("Conversions (`bench_number_text`): `numberToText` %.1f times as fast as "
                "`snprintf`, `textToNumber` %.1f times as fast as `strtod`." % leads)
        rep.add()
    profiles = facts.get("profiles")
    if not profiles:
        return
    rep.add("## Where a line's instructions go")
    rep.add()
    rep.add("callgrind over scripts of each workload made for 100,000 lines (the declaration "
            "workloads have twice as many: 100,000 declarations, then 100,000 prints; "
            "instructions are counted, so these figures repeat from run to run, unlike the "
            "times): instructions per script line in all, and the eight functions that take "
            "most.")
    rep.add()
    for workload, _, title, _, _ in WORKLOADS:
        if workload not in profiles:
            continue
        total, rows, _ = profiles[workload]
        rep.add("- %s: %.0f per line; %s" % (title, total, ", ".join(
            "`%s` %.0f" % (name.replace("zopl::", ""), count) for count, name in rows)))
    rep.add()
    rows = []
    for workload, _, title, _, _ in WORKLOADS:
        modes = profiles.get(workload, (None, None, {}))[2]
        if "run" not in modes:
            continue
        rows.append([title, "%.0f" % modes["run"]] + [
            "%.0f (%.2f)" % (modes[m], modes[m] / modes["run"]) if m in modes else ""
            for m in ("trace", "check")])
    if rows:
        rep.add("The runner's instructions per script line in each mode on the same scripts "
                "(`zopl FILE`, `zopl --trace FILE 2>/dev/null`, `zopl --check FILE`), and the "
                "mode's against a run in brackets:")
        rep.add()
        rep.table(["workload", "run", "--trace", "--check"], rows)


def write_report(path, facts):
    body = Report()
    report_workloads(body, facts)
    report_peers(body, facts)
    report_growth(body, facts)
    report_modes(body, facts)
    report_sources(body, facts)
    report_idle(body, facts)
    report_startup(body, facts)
    report_terminal(body, facts)
    report_profiles(body, facts)
    notes = os.path.join(HERE, "notes.md")
    if os.path.exists(notes):
        with open(notes) as f:
            body.add(f.read().rstrip())
        body.add()

    head = Report()
    head.add("# Performance")
    head.add()
    head.add("Written by `make bench` (`bench/suite/run_suite.py`) from its own measurements; "
             "do not edit by hand.")
    head.add()
    head.add("Measured %s on %s, release build, on a machine with %d cores (`nproc`) shared "
             "with other work (load average %.1f when the suite began, %.1f when it ended), so "
             "figures move from run to run. %d round%s of every measurement; the programs "
             "compared run one after the other in each round, in an order that moves on from "
             "round to round. Each ratio is taken within a round, then summed up as the median "
             "and the range over the rounds: median [lowest-highest]. Times are processor "
             "seconds (user and system, of the program and its threads), which other work on "
             "the machine moves far less than wall time; the goals are judged on them, and the "
             "wall-time figures stand beside them." % (
                 facts["date"], facts["commit"], facts["cores"], facts["load"][0],
                 facts["load"][1], facts["rounds"], "" if facts["rounds"] == 1 else "s"))
    head.add()
    head.add("zopl is `%s`. The floor is `line_copy`: read a line, write a line, with 64 KiB "
             "buffered streams." % facts["zopl"])
    head.add()
    for message in facts["notes"]:
        head.add("- " + message)
    if facts["notes"]:
        head.add()
    head.add("## Goals")
    head.add()
    head.table(["goal", "measured", ""], [list(g) for g in body.goals])
    with open(path, "w") as out:
        out.write("\n".join(head.lines + body.lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the release build's bin folder")
    parser.add_argument("--report", required=True)
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    global MEASURED_RUN
    MEASURED_RUN = os.path.join(args.bin, "measured_run")
    rounds = env_int("ZOPL_BENCH_ROUNDS", 5)
    lines = env_int("ZOPL_BENCH_LINES", 1000000)
    peer_lines = env_int("ZOPL_BENCH_PEER_LINES", 200000)
    load_before = os.getloadavg()[0]
    started = time.perf_counter()
    workdir = tempfile.mkdtemp(prefix="zopl-suite-")
    try:
        install_peers()
        zopl = zopl_program(args.bin, workdir)
        runner = os.path.join(args.bin, "zopl")
        floor = Program("floor", lambda script: [os.path.join(args.bin, "line_copy"), script])
        note("making the scripts")
        names = [w for w, _, _, _, _ in WORKLOADS]
        generate_all(workdir, [(w, n) for n in (lines, peer_lines) for w in names] +
                     [(w, n) for w in ("declare", "shuffled") for n in growth_sizes(lines)])
        scripts = {w: generate(workdir, w, lines) for w in names}
        peer_scripts = {w: generate(workdir, w, peer_lines) for w in names}
        peers, notes = peer_programs()
        note("checking the peers' output")
        peers, differ = check_peers(zopl, peers, peer_scripts, workdir)
        notes += differ
        results = measure_workloads(zopl, floor, peers, scripts, peer_scripts, rounds, workdir)
        growth = measure_growth(zopl, floor, workdir, rounds, lines)
        modes, modes_note, findings, syscalls, idle, startup = None, None, {}, None, None, None
        if os.access(runner, os.X_OK):
            modes = measure_modes(runner, scripts, rounds)
            findings = {w: count_findings(runner, scripts[w]) for w in names}
            syscalls = count_syscalls(runner, workdir)
            idle = measure_idle(runner, workdir, rounds)
            startup = measure_startup(runner, workdir, rounds)
        else:
            modes_note = "No `zopl` runner in %s; its modes, waits and start-up are left out." % (
                args.bin)
        sources = measure_sources(os.path.join(args.bin, "source_run"), scripts, rounds)
        terminal = None
        if shutil.which("tmux") is None:
            note("tmux not installed; the terminal pair is left out")
        else:
            terminal = measure_terminal(os.path.join(args.bin, "zopl-demo"), workdir, rounds)
        leads = number_text_leads(args.bin, rounds)
        note("profiles")
        profiles = profile_workloads(zopl, runner, workdir)
        facts = dict(date=datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"),
                     commit=commit_of_tree(), cores=len(os.sched_getaffinity(0)),
                     load=(load_before, os.getloadavg()[0]), rounds=rounds, lines=lines,
                     peer_lines=peer_lines,
                     zopl=" ".join(os.path.basename(a) for a in zopl.argv_for("FILE")),
                     notes=notes, peers=[p.name for p in peers], results=results,
                     growth=growth, modes=modes, modes_note=modes_note, findings=findings,
                     syscalls=syscalls,
                     sources=sources, sizes={w: os.path.getsize(s) for w, s in scripts.items()},
                     idle=idle, startup=startup, terminal=terminal, leads=leads,
                     profiles=profiles)
        write_report(args.report, facts)
        note("wrote %s in %.0f s" % (args.report, time.perf_counter() - started))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
