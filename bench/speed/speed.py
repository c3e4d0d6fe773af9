#!/usr/bin/env python3
"""The side-by-side speed benchmark: MOX and its peers on the same jobs in
one run, best and median wall time of N runs, the CPU time (user + system)
of the best run, and MOX's ratio to each peer. Started by run.sh, which
builds MOX and finds the data; see there for the options.

Every run is a whole process. A job that writes its file gets a fresh copy
of the input before each run, in the work folder; the output of its last
run is checked (the same bytes as a reference made here, or the expected
count in what it printed). A run that passes the time limit is killed and
the job is shown as ">LIMIT s" without further runs.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
PROGRAMS = os.path.join(TOP, "bench", "qwel", "programs")

REGEX = rb"count_([0-9]+)"
REGEX_TEXT = "count_([0-9]+) -> total_\\1"
KEY = b"return"
# Emacs asks before it visits a file over 10 MB; the jobs visit bigger ones.
EMACS_BIG = "(setq large-file-warning-threshold nil)"


# ---- one measured job ------------------------------------------------------

class Result:
    def __init__(self):
        self.walls = []      # seconds, one per finished run
        self.cpus = []       # user + system seconds, one per finished run
        self.rss = []        # max resident set, KiB, one per finished run
        self.status = "ok"   # ok, timeout, failed, wrong, missing
        self.note = ""

    def best(self):
        return min(self.walls) if self.walls else None

    def median(self):
        return statistics.median(self.walls) if self.walls else None

    def cpu_of_best(self):
        return self.cpus[self.walls.index(min(self.walls))] if self.walls else None


def run_once(cmd, cwd, limit, out_path):
    """Runs cmd once; returns (wall s, cpu s, rss KiB, exit status, timed out)."""
    with open(out_path, "wb") as out:
        t0 = time.perf_counter()
        p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.STDOUT, start_new_session=True)
        killed = []

        def kill():
            killed.append(1)
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

        timer = threading.Timer(limit, kill)
        timer.start()
        _, status, ru = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t0
        timer.cancel()
        p.returncode = os.waitstatus_to_exitcode(status)
    return wall, ru.ru_utime + ru.ru_stime, ru.ru_maxrss, p.returncode, bool(killed)


def measure(cmd, runs, limit, work, name, input_file=None, check=None):
    """Measures cmd (the word FILE in it stands for the job's copy of
    input_file, or for input_file itself when the job only reads it)."""
    r = Result()
    if shutil.which(cmd[0]) is None and not os.path.isfile(cmd[0]):
        r.status = "missing"
        return r
    target = os.path.join(work, name + ".txt")
    out_path = os.path.join(work, name + ".out")
    argv = [target if a == "FILE" else a for a in cmd]
    for _ in range(runs):
        if input_file:
            shutil.copyfile(input_file, target)
        wall, cpu, rss, code, timed_out = run_once(argv, work, limit, out_path)
        if timed_out:
            r.status = "timeout"
            break
        if code != 0:
            r.status = "failed"
            with open(out_path, "rb") as f:
                r.note = f.read()[-300:].decode("latin-1").strip().replace("\n", " | ")
            break
        r.walls.append(wall)
        r.cpus.append(cpu)
        r.rss.append(rss)
    if r.status == "ok" and check:
        with open(out_path, "rb") as f:
            printed = f.read()
        why = check(target, printed)
        if why:
            r.status = "wrong"
            r.note = why
    if input_file and os.path.exists(target):
        os.remove(target)
    return r


# ---- printing --------------------------------------------------------------

def ms(s):
    return "-" if s is None else f"{s * 1000:.0f}" if s >= 0.1 else f"{s * 1000:.1f}"


def ratio(a, b):
    return "-" if not a or not b else f"{a / b:.2f}"


def print_table(title, rows, limit, mox_label):
    """rows: (label, Result). The ratio is MOX's best over the row's best:
    above 1 MOX is slower, by that factor."""
    print()
    print(title)
    print(f"  {'program':<38} {'best ms':>9} {'median ms':>10} {'cpu ms':>9} {'mox/this':>9} {'cpu mox/this':>13}")
    mox = dict(rows).get(mox_label)
    for label, r in rows:
        if r.status in ("missing",):
            print(f"  {label:<38} {'not installed':>9}")
            continue
        if r.status == "timeout":
            print(f"  {label:<38} {'>' + str(int(limit)) + ' s':>9}")
            continue
        if r.status == "failed":
            print(f"  {label:<38} {'FAILED':>9}  {r.note}")
            continue
        if mox is None or mox.status == "missing":
            q = c = "-"
        elif mox.status == "timeout":
            q, c = ">" + ratio(limit, r.best()), "-"  # MOX's CPU time is not known
        elif mox.best() is None:
            q = c = "-"
        else:
            q = ratio(mox.best(), r.best())
            c = ratio(mox.cpu_of_best(), r.cpu_of_best())
        line = f"  {label:<38} {ms(r.best()):>9} {ms(r.median()):>10} {ms(r.cpu_of_best()):>9} {q:>9} {c:>13}"
        if r.status == "wrong":
            line += f"  WRONG: {r.note}"
        print(line, flush=True)


# ---- the checks ------------------------------------------------------------

def same_bytes_as(reference):
    def check(target, printed):
        with open(target, "rb") as f:
            got = f.read()
        if got == reference:
            return ""
        return f"output differs from the reference ({len(got)} bytes, want {len(reference)})"
    return check


def prints_count(n, file_suffix=None):
    def check(target, printed):
        if file_suffix:
            with open(target + file_suffix, "rb") as f:
                printed = f.read()
        numbers = re.findall(rb"\d+", printed)
        if str(n).encode() in numbers:
            return ""
        return f"printed {printed[:60]!r}, want {n}"
    return check


# ---- the workloads -----------------------------------------------------------

def replace_jobs(mox, jobs, py):
    vim_s = r"%s/count_\([0-9]\+\)/total_\1/g"
    emacs = ('(progn (setq case-fold-search nil make-backup-files nil) (goto-char (point-min)) '
             '(while (re-search-forward "count_\\\\([0-9]+\\\\)" nil t) (replace-match "total_\\\\1" t)) '
             '(save-buffer))')
    return [
        ("mox -script replace.qw", [mox, "-script", os.path.join(jobs, "replace.qw"), "FILE"]),
        ("sed -E -i", ["sed", "-E", "-i", r"s/count_([0-9]+)/total_\1/g", "FILE"]),
        ("perl -pi", ["perl", "-pi", "-e", r"s/count_([0-9]+)/total_$1/g", "FILE"]),
        ("vim -u NONE -es", ["vim", "-u", "NONE", "-es", "-c", vim_s, "-c", "wq", "FILE"]),
        ("emacs --batch", ["emacs", "--batch", "-Q", "--eval", EMACS_BIG, "FILE", "--eval", emacs]),
        ("lua5.4 gsub", ["lua5.4", os.path.join(jobs, "replace.lua"), "FILE"]),
        ("python3 re.sub", [py, os.path.join(jobs, "replace.py"), "FILE"]),
    ]


def workload_replace(args, label, path, data_label):
    with open(path, "rb") as f:
        text = f.read()
    matches = len(re.findall(REGEX, text))
    reference = re.sub(REGEX, rb"total_\1", text)
    del text
    rows = []
    for name, cmd in replace_jobs(args.mox, args.jobs, sys.executable):
        tag = label + "-" + name.split()[0]
        rows.append((name, measure(cmd, args.runs, args.limit, args.work, tag, path,
                                   same_bytes_as(reference))))
    print_table(f"{label}. regex replace-all {REGEX_TEXT}, write back: {data_label} "
                f"({matches} matches), best of {args.runs}", rows, args.limit, rows[0][0])


def workload_programs(args):
    py = sys.executable
    for prog in ("fib", "sum", "sort"):
        p = os.path.join(PROGRAMS, prog)
        shutil.copyfile(p + ".qw", os.path.join(args.work, prog + ".qw"))
        jobs = [
            ("mox -script " + prog + ".qw", [args.mox, "-script", "./" + prog + ".qw"]),
            ("lua5.4", ["lua5.4", p + ".lua"]),
            ("python3", [py, p + ".py"]),
            ("perl", ["perl", p + ".pl"]),
        ]
        rows = [(n, measure(c, args.runs, args.limit, args.work, "3-" + prog + "-" + n.split()[0]))
                for n, c in jobs]
        print_table(f"3. {prog} (bench/qwel/programs), best of {args.runs}", rows, args.limit, rows[0][0])


def workload_count(args):
    path = os.path.join(args.data, "src-1m.txt")
    with open(path, "rb") as f:
        text = f.read()
    exact = text.count(KEY)
    folded = text.lower().count(KEY)
    lines = sum(1 for line in text.split(b"\n") if KEY in line)
    del text
    count_qw = os.path.join(args.jobs, "count.qw")
    def vim_cmd(out):
        return ["vim", "-u", "NONE", "-es", "-c", "redir! > " + out, "-c", "%s/return//gn",
                "-c", "redir END", "-c", "q!", path]
    emacs = '(progn (setq case-fold-search nil) (princ (how-many "return" (point-min) (point-max))))'
    jobs = [
        ("mox -script count.qw (case ignored)", [args.mox, "-script", count_qw, path], prints_count(folded)),
        ("mox -script count.qw (CASE_SEARCH 1)", [args.mox, "-script", count_qw, "case", path],
         prints_count(exact)),
        ("grep -F -c", ["grep", "-F", "-c", "return", path], prints_count(lines)),
        ("lua5.4 string.find plain", ["lua5.4", os.path.join(args.jobs, "count.lua"), path],
         prints_count(exact)),
        ("python3 bytes.count", [sys.executable, os.path.join(args.jobs, "count.py"), path],
         prints_count(exact)),
        ("perl m//g", ["perl", "-ne", "$n += () = /return/g; END { print \"$n\\n\" }", path],
         prints_count(exact)),
        ("vim -u NONE -es :%s//gn", None, prints_count(exact, ".vim")),
        ("emacs --batch how-many", ["emacs", "--batch", "-Q", "--eval", EMACS_BIG, path, "--eval", emacs],
         prints_count(exact)),
    ]
    rows = []
    for i, (name, cmd, check) in enumerate(jobs):
        tag = f"4-{i}"
        if cmd is None:  # vim writes its count to a file named after the job
            cmd = vim_cmd(os.path.join(args.work, tag + ".txt.vim"))
        rows.append((name, measure(cmd, args.runs, args.limit, args.work, tag, None, check)))
    print_table(f'4. count "{KEY.decode()}" in src-1m.txt ({exact} times, on {lines} lines), '
                f"best of {args.runs}", rows, args.limit, rows[0][0])


def workload_startup(args):
    shutil.copyfile(os.path.join(PROGRAMS, "quit.qw"), os.path.join(args.work, "quit.qw"))
    runs = args.runs * 4  # a few milliseconds each: more runs to find the best
    jobs = [
        ("mox -script quit.qw", [args.mox, "-script", "./quit.qw"]),
        ("vim -u NONE -es -c q", ["vim", "-u", "NONE", "-es", "-c", "q"]),
    ]
    rows = [(n, measure(c, runs, args.limit, args.work, "5-" + n.split()[0])) for n, c in jobs]
    print_table(f"5. start-up, best of {runs}", rows, args.limit, rows[0][0])


def workload_memory(args):
    path = os.path.join(args.data, "src-1m.txt")
    # The resident-set peak a process inherits from the one that forked it
    # counts in its own, so GNU time (a small process) starts each program.
    def peak(target, printed):
        m = re.search(rb"^MAXRSS (\d+)$", printed, re.M)
        if not m:
            return "no MAXRSS line from GNU time"
        peaks.setdefault(target, []).append(int(m.group(1)))
        return ""
    gnu_time = ["/usr/bin/time", "-f", "MAXRSS %M"]
    jobs = [
        ("mox -script open.qw src-1m.txt", [args.mox, "-script", os.path.join(args.jobs, "open.qw"), path]),
        ("vim -u NONE -es -c q src-1m.txt", ["vim", "-u", "NONE", "-es", "-c", "q", path]),
        ("emacs --batch src-1m.txt", ["emacs", "--batch", "-Q", "--eval", EMACS_BIG, path, "--eval", "(kill-emacs)"]),
    ]
    peaks = {}
    rows = []
    for n, c in jobs:
        if shutil.which(c[0]) is None:
            rows.append((n, measure(c, 1, args.limit, args.work, "6")))
            continue
        r = Result()
        for _ in range(args.runs):
            one = measure(gnu_time + c, 1, args.limit, args.work, "6", None, peak)
            if one.status != "ok":
                r = one
                break
            r.walls += one.walls
        r.rss = peaks.pop(os.path.join(args.work, "6.txt"), [])
        rows.append((n, r))
    print()
    print(f"6. memory: max RSS opening src-1m.txt ({os.path.getsize(path) // 1000000} MB), "
          f"median of {args.runs}")
    print(f"  {'program':<38} {'max RSS MB':>10} {'best ms':>9} {'mox/this':>9}")
    mox = rows[0][1]
    for name, r in rows:
        if r.status != "ok":
            print(f"  {name:<38} {'not installed' if r.status == 'missing' else r.status.upper():>10}")
            continue
        rss = statistics.median(r.rss) / 1024
        q = ratio(statistics.median(mox.rss), statistics.median(r.rss)) if mox.rss else "-"
        print(f"  {name:<38} {rss:>10.1f} {ms(r.best()):>9} {q:>9}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--mox", required=True)
    ap.add_argument("--data", required=True, help="the folder of the benchmark data (read only)")
    ap.add_argument("--work", required=True, help="a scratch folder for copies and outputs")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--limit", type=float, default=60, help="seconds before a run is killed")
    ap.add_argument("--only", default="1,2,3,4,5,6", help="the workloads to run, e.g. 1,4")
    args = ap.parse_args()
    args.jobs = os.path.join(HERE, "jobs")
    only = set(args.only.split(","))
    print(f"mox: {args.mox}; {args.runs} runs; limit {args.limit:g} s; "
          f"{os.cpu_count()} cpus, load {os.getloadavg()[0]:.2f}")
    print("mox/this: MOX's best wall time over this program's (above 1: MOX is slower by that factor);")
    print("cpu mox/this: the same for the CPU time (user + system) of those runs, steadier on a busy machine")
    if "1" in only:
        long10 = os.path.join(args.data, "longline-10m.txt")
        workload_replace(args, "1a", long10, "longline-10m.txt (one 10 MB line)")
        long20 = os.path.join(args.work, "longline-20m.txt")
        with open(long10, "rb") as f:
            line = f.read().rstrip(b"\n")
        with open(long20, "wb") as f:
            f.write(line + line + b"\n")
        del line
        workload_replace(args, "1b", long20, "the 10 MB line doubled (one 20 MB line)")
        os.remove(long20)
    if "2" in only:
        workload_replace(args, "2", os.path.join(args.data, "src-1m.txt"), "src-1m.txt")
    if "3" in only:
        workload_programs(args)
    if "4" in only:
        workload_count(args)
    if "5" in only:
        workload_startup(args)
    if "6" in only:
        workload_memory(args)


if __name__ == "__main__":
    main()
