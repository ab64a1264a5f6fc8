#!/usr/bin/env python3
"""Runs convert_bench.exe step by step and accounts CPU time on the Linux side.

Under Wine, GetProcessTimes on a finished process counts only the threads
that were still alive when it ended, so an encoder's worker threads are lost.
The kernel's figures are whole: this script makes itself the child
subreaper, so every Wine process started during a step (Wine detaches them
with a double fork) becomes its child when its parent goes, and wait4()
hands over the process's full user+system time, exited threads included.
Each process is named by /proc/<pid>/comm while it is still a zombie, so
Halberon.exe, ffmpeg.exe and ffprobe.exe are told apart; start and end
times give the timeline of each run. Long-lived Wine processes of the prefix
(wineserver, explorer.exe, services) are read from /proc/<pid>/stat before
and after each step.

Three batches (eight 10-second clips, four 40-second clips, two hundred
1-second clips, all 1280x720) are each converted by the program and by the
same ffmpeg command lines run directly with the same parallelism, several
times; the medians are reported. Then the program is started on a list of
many files while a second process (convert_bench.exe) sends WM_NULL to its
window every 50 ms and reports the longest wait; the program's peak memory
is taken from both sides.

usage: bench_driver.py WINE BENCH_EXE ROOT_WINDOWS_PATH
Settings (environment):
  BENCH_RUNS=3            runs of each batch
  BENCH_BATCHES=short,long,many
  BENCH_SLOTS=4           encoders at once (a comma-separated list)
  BENCH_BIG=10000         files of the big list (0: left out)
  BENCH_DUMP=1            also lists every process of each run and the encoders' command lines
"""
import ctypes
import os
import re
import sys
import threading
import time

PR_SET_CHILD_SUBREAPER = 36
# How often a step's loop looks at its output and at the reaped processes.
POLL_SECONDS = 0.02
TICK = os.sysconf("SC_CLK_TCK")
BATCHES = {"short": (8, 10), "long": (4, 40), "many": (200, 1)}
GOALS = {"short": 1.10, "long": 1.02}
GOAL_JOB_MS = 30.0
GOAL_OWN_CPU = 1.0
GOAL_FIRST_ENCODE = 0.25
GOAL_WAIT_MS = 100.0
GOAL_MEMORY_MB = 200.0


def boottime():
    return time.clock_gettime(time.CLOCK_BOOTTIME)


def read_stat(pid):
    """(comm, cpu seconds, start seconds since boot) or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            s = f.read()
    except OSError:
        return None
    comm = s[s.index("(") + 1:s.rindex(")")]
    fields = s[s.rindex(")") + 2:].split()
    # fields[0] is field 3 (state); utime 14, stime 15, starttime 22
    return comm, (int(fields[11]) + int(fields[12])) / TICK, int(fields[19]) / TICK


def prefix_processes(prefix):
    """Live processes of this user whose environment names our Wine prefix."""
    found = {}
    want = ("WINEPREFIX=" + prefix).encode()
    uid = os.getuid()
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        pid = int(d)
        try:
            if os.stat(f"/proc/{pid}").st_uid != uid:
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if want in env:
            st = read_stat(pid)
            if st:
                found[pid] = st
    return found


class Step:
    def __init__(self):
        self.procs = []  # (comm, cpu, start, end, pid) of every process reaped
        self.out = ""
        self.rc = None
        self.helpers_cpu = 0.0
        self.helpers = {}
        self.cmdlines = {}  # ffmpeg pid -> argv
        self.threads = {}  # (Halberon pid, thread id) -> cpu seconds last seen
        self.own_samples = []  # (time, Halberon cpu seconds)
        self.own_hwm_kb = 0  # the program's peak resident size, from /proc
        self.thread_times = {}  # (Halberon pid, thread id) -> [start, last seen], seconds since boot


# Processes that belong to one step; the step is over when none is left.
TRANSIENT = ("ffmpeg.exe", "ffprobe.exe", "conhost.exe", "Halberon.exe", "convert_bench.e",
             "wine", "wine64", "wine64-preloade", "start.exe")


def our_children():
    """(pid, comm) of the live processes whose parent is this script."""
    me = str(os.getpid())
    found = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                s = f.read()
        except OSError:
            continue
        rest = s[s.rindex(")") + 2:].split()
        if rest[1] == me:
            found.append((int(d), s[s.index("(") + 1:s.rindex(")")]))
    return found


def transient_alive(ignore):
    return [p for p, comm in our_children() if comm in TRANSIENT and p not in ignore]


def read_hwm_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (OSError, ValueError, IndexError):
        pass
    return 0


def read_cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return ""


class Reaper:
    """Reaps every child of this script on a thread of its own.

    A blocking waitid() returns the moment a process ends, so its end time is
    taken then, not when a step's loop next comes round (that loop's scans of
    /proc take tens of milliseconds on a busy machine). The zombie's
    /proc/<pid>/stat still names the process and holds its start time.
    """

    def __init__(self):
        self._lock = threading.Lock()
        self._ended = []  # (pid, comm, cpu, start, end, wait status)
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        while True:
            try:
                info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOWAIT)
            except ChildProcessError:
                time.sleep(0.005)
                continue
            if info is None:
                continue
            end = boottime()
            st = read_stat(info.si_pid)
            comm = st[0] if st else "?"
            start = st[2] if st else end
            # Reaped and recorded under the lock: a process gone from /proc
            # is always in the record (see settled).
            with self._lock:
                try:
                    _, status, ru = os.wait4(info.si_pid, 0)
                except ChildProcessError:
                    continue
                self._ended.append((info.si_pid, comm, ru.ru_utime + ru.ru_stime, start, end,
                                    status))

    def take(self):
        with self._lock:
            ended, self._ended = self._ended, []
        return ended

    def settled(self, ignore):
        """True when no process of a step is alive and none waits to be taken."""
        with self._lock:
            return not self._ended and not transient_alive(ignore)


_reaper = None


def reaper():
    global _reaper
    if _reaper is None:
        _reaper = Reaper()
    return _reaper


def run_step(wine, exe, args, prefix):
    step = Step()
    before = prefix_processes(prefix)
    out_r, out_w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.dup2(out_w, 1)
        os.close(out_r)
        os.close(out_w)
        os.execvp(wine, [wine, exe] + args)
    os.close(out_w)
    os.set_blocking(out_r, False)
    chunks = []
    done_at = None
    last_scan = 0.0
    while True:
        try:
            while True:
                b = os.read(out_r, 65536)
                if not b:
                    break
                chunks.append(b)
        except BlockingIOError:
            pass
        now = time.monotonic()
        if now - last_scan > 0.1:
            # The command lines of the encoders, to compare the two paths.
            last_scan = now
            for p, comm in our_children():
                if comm == "ffmpeg.exe" and p not in step.cmdlines:
                    step.cmdlines[p] = read_cmdline(p)
                elif comm == "Halberon.exe":
                    # The program's threads, by thread id: the window's thread
                    # is the process's first one.
                    try:
                        tids = os.listdir(f"/proc/{p}/task")
                    except OSError:
                        tids = []
                    for t in tids:
                        try:
                            with open(f"/proc/{p}/task/{t}/stat") as f:
                                ts = f.read()
                        except OSError:
                            continue
                        tf = ts[ts.rindex(")") + 2:].split()
                        step.threads[(p, int(t))] = (int(tf[11]) + int(tf[12])) / TICK
                        seen = step.thread_times.setdefault((p, int(t)), [int(tf[19]) / TICK, 0.0])
                        seen[1] = boottime()
                    st = read_stat(p)
                    if st:
                        step.own_samples.append((boottime(), st[1]))
                    step.own_hwm_kb = max(step.own_hwm_kb, read_hwm_kb(p))
        ended = reaper().take()
        if not ended:
            if done_at is not None:
                # Wine signals a process's end before its Linux process is
                # gone: wait for the step's stragglers.
                if reaper().settled(before) or now - done_at > 15:
                    break
            time.sleep(POLL_SECONDS)
            continue
        for zpid, comm, cpu, start, end, status in ended:
            if zpid == pid:
                step.rc = os.waitstatus_to_exitcode(status)
                done_at = time.monotonic()
            else:
                step.procs.append((comm, cpu, start, end, zpid))
    try:
        while True:
            b = os.read(out_r, 65536)
            if not b:
                break
            chunks.append(b)
    except BlockingIOError:
        pass
    os.close(out_r)
    step.out = b"".join(chunks).decode(errors="replace").strip()
    after = prefix_processes(prefix)
    for p, (comm, cpu, _) in after.items():
        if p == pid or p == os.getpid():
            continue
        base = before[p][1] if p in before and before[p][0] == comm else 0.0
        if cpu - base > 0:
            step.helpers[comm] = step.helpers.get(comm, 0.0) + cpu - base
            step.helpers_cpu += cpu - base
    return step


def parse(out):
    v = out.split()
    d = {}
    for i in range(0, len(v) - 1, 2):
        try:
            d[v[i]] = float(v[i + 1])
        except ValueError:
            pass
    return d


def shape(cmdline):
    """A command line with its paths left out."""
    return " ".join("<path>" if "\\" in a or re.match(r"^[A-Za-z]:", a) else a for a in cmdline)


def slot_gaps(jobs, slots):
    """Idle time of slots between one encode's end and the next one's start."""
    jobs = sorted(jobs, key=lambda j: j[2])
    ends = sorted(j[3] for j in jobs[:slots])
    gaps = []
    for j in jobs[slots:]:
        freed = ends.pop(0)
        gaps.append(max(0.0, j[2] - freed))
        ends.append(j[3])
        ends.sort()
    return gaps


def timeline(step, slots, program):
    ff = [p for p in step.procs if p[0].startswith("ffmpeg")]
    probes = sorted((p for p in step.procs if p[0].startswith("ffprobe")), key=lambda p: p[2])
    hal = [p for p in step.procs if p[0].startswith("Halberon")]
    t = {}
    if not ff:
        return t
    first = min(p[2] for p in ff)
    last = max(p[3] for p in ff)
    t["encode_mean"] = sum(p[3] - p[2] for p in ff) / len(ff)
    t["encode_span"] = last - first
    gaps = slot_gaps(ff, slots)
    t["gap_sum"] = sum(gaps)
    t["gap_mean"] = sum(gaps) / len(gaps) if gaps else 0.0
    bench = [p for p in step.procs if p[0].startswith("convert_bench")]
    # From the start of the process that starts the encodes to the first one.
    starter = [p for p in step.procs if p[0].startswith("Halberon")] if program else bench
    t["lead"] = first - starter[0][2] if starter else 0.0
    if program and hal:
        h = hal[0]
        # Each later encode: slot freed -> its ffprobe starts -> probe ends -> encode starts.
        jobs = sorted(ff, key=lambda j: j[2])
        ends = sorted(j[3] for j in jobs[:slots])
        dispatch, probe_d, spawn = [], [], []
        for j in jobs[slots:]:
            freed = ends.pop(0)
            ends.append(j[3])
            ends.sort()
            pr = [p for p in probes if p[2] < j[2]]
            if not pr:
                continue
            pr = pr[-1]
            dispatch.append(pr[2] - freed)
            probe_d.append(pr[3] - pr[2])
            spawn.append(j[2] - pr[3])
        mean = lambda v: sum(v) / len(v) if v else 0.0
        t["dispatch"], t["probe_job"], t["spawn"] = mean(dispatch), mean(probe_d), mean(spawn)
        before = [c for ts, c in step.own_samples if ts <= first]
        t["own_before"] = before[-1] if before else 0.0
        main_tid = [c for (p, tid), c in step.threads.items() if p == tid]
        t["own_main"] = sum(main_tid)
        t["own_other"] = sum(c for (p, tid), c in step.threads.items() if p != tid)
        t["threads"] = len(step.threads)
        t["lead_in"] = first - h[2]
        t["tail"] = h[3] - last
        t["probes"] = len(probes)
        t["probe_mean"] = sum(p[3] - p[2] for p in probes) / len(probes) if probes else 0.0
        before_first = [p for p in probes if p[2] < first]
        t["lead_probes"] = len(before_first)
        t["first_probe"] = (probes[0][2] - h[2]) if probes else 0.0
        t["lead_probe_span"] = (before_first[-1][3] - before_first[0][2]) if before_first else 0.0
    return t


def median(values):
    v = sorted(values)
    if not v:
        return 0.0
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def cpu_of(step, *names):
    return sum(c for n, c, *_ in step.procs if n.startswith(names))


def one_pair(wine, exe, root, prefix, batch, slots):
    """One program run and one direct run of a batch: their figures."""
    clips = BATCHES[batch][0]
    prog = run_step(wine, exe, ["program", root, batch, str(slots)], prefix)
    raw = run_step(wine, exe, ["direct", root, batch, str(slots)], prefix)
    p, r = parse(prog.out), parse(raw.out)
    ok = (prog.rc == 0 and raw.rc == 0 and p.get("outputs") == clips and
          r.get("outputs") == clips)
    own = cpu_of(prog, "Halberon")
    kids = cpu_of(prog, "ffmpeg", "ffprobe")
    f = {
        "ok": ok,
        "prog": p.get("wall", 0.0),
        "direct": r.get("wall", 0.0),
        "own": own,
        "kids": kids,
        "ffprobe": cpu_of(prog, "ffprobe"),
        "direct_kids": cpu_of(raw, "ffmpeg"),
        # The direct step's starter: the same children started by a bare
        # console program, the floor under the program's own CPU.
        "starter": cpu_of(raw, "convert_bench"),
        "outputs": int(p.get("outputs", 0)),
        "direct_outputs": int(r.get("outputs", 0)),
        "same": sorted(set(shape(c) for c in prog.cmdlines.values() if c)) ==
                sorted(set(shape(c) for c in raw.cmdlines.values() if c)),
        "services": prog.helpers_cpu,
        "direct_services": raw.helpers_cpu,
    }
    f["ratio"] = f["prog"] / f["direct"] if f["direct"] else 0.0
    f["share"] = 100.0 * own / kids if kids else 0.0
    f["starter_share"] = 100.0 * f["starter"] / f["direct_kids"] if f["direct_kids"] else 0.0
    f["job_ms"] = 1000.0 * (f["prog"] - f["direct"]) / clips
    f["tp"], f["tr"] = timeline(prog, slots, True), timeline(raw, slots, False)
    if os.environ.get("BENCH_DUMP"):
        for st in (prog, raw):
            for c in sorted(set(shape(c) for c in st.cmdlines.values() if c)):
                print("    cmd:", c)
            for n, c, a, b, *_ in sorted(st.procs, key=lambda q: q[2]):
                print(f"    {n:16s} cpu {c:7.2f} start {a:10.2f} end {b:10.2f}")
    return f


def report_batch(batch, slots, pairs):
    clips, seconds = BATCHES[batch]
    m = {k: median([p[k] for p in pairs]) for k in ("prog", "direct", "ratio", "share", "job_ms",
                                                   "own", "kids", "ffprobe", "starter",
                                                   "starter_share", "direct_kids")}
    ok = all(p["ok"] for p in pairs)
    goal = GOALS.get(batch)
    goal_text = f" (goal <= {goal:.2f})" if goal else ""
    print(f"{batch} batch ({clips} x {seconds} s clips), {slots} encoders, median of {len(pairs)}: "
          f"program {m['prog']:.2f} s, direct {m['direct']:.2f} s, ratio {m['ratio']:.3f}{goal_text}; "
          f"overhead per job {m['job_ms']:.1f} ms (goal <= {GOAL_JOB_MS:.0f}); "
          f"own CPU {m['own']:.2f} s = {m['share']:.2f}% of the children's {m['kids']:.2f} s "
          f"(goal <= {GOAL_OWN_CPU:.0f}%), ffprobe {m['ffprobe']:.2f} s of it; "
          f"outputs {'all' if ok else 'MISSING'}; command lines alike: "
          f"{'yes' if all(p['same'] for p in pairs) else 'NO'}")
    print(f"  direct: children's CPU {m['direct_kids']:.2f} s; the starter's own CPU "
          f"{m['starter']:.2f} s = {m['starter_share']:.2f}% of it")
    print("  runs: " + "; ".join(f"{p['prog']:.2f}/{p['direct']:.2f} s" for p in pairs))
    # The timeline of the run whose ratio is the median one.
    mid = sorted(pairs, key=lambda p: p["ratio"])[len(pairs) // 2]
    tp, tr = mid["tp"], mid["tr"]
    if tp and tr:
        print(f"  program timeline: first encode {tp['lead_in']:.2f} s after the program's start "
              f"(its CPU by then {tp['own_before']:.2f} s; direct: {tr['lead']:.2f} s from the "
              f"starter's start, so the program's own start-up is {tp['lead_in'] - tr['lead']:.2f} s,"
              f" goal <= {GOAL_FIRST_ENCODE:.2f}); {tp['probes']} ffprobe runs; encodes "
              f"{tp['encode_mean']:.2f} s each (direct {tr['encode_mean']:.2f} s); slot idle between "
              f"encodes {tp['gap_mean'] * 1000:.0f} ms each (direct {tr['gap_mean'] * 1000:.0f} ms); "
              f"exit {tp['tail']:.2f} s after the last encode; window thread {tp['own_main']:.2f} s, "
              f"other threads {tp['own_other']:.2f} s")
    return {"batch": batch, "ok": ok, **m}


def big_list(wine, exe, root, prefix, slots):
    step = run_step(wine, exe, ["biglist", root, str(slots)], prefix)
    b = parse(step.out)
    hwm = step.own_hwm_kb / 1024.0
    print(f"big list of {int(b.get('files', 0))} files, {slots} encoders: window up "
          f"{b.get('window', -1):.2f} s after start, first encode {b.get('firstencode', -1):.2f} s; "
          f"longest WM_NULL wait {b.get('longestwait', -1):.1f} ms over {int(b.get('pings', 0))} "
          f"pings (goal <= {GOAL_WAIT_MS:.0f}); peak memory {b.get('peakws', -1):.1f} MB working "
          f"set, {b.get('peakprivate', -1):.1f} MB private (goal < {GOAL_MEMORY_MB:.0f}); Linux peak "
          f"resident size with Wine's own libraries {hwm:.1f} MB; "
          f"{'ok' if b.get('ok') == 1 else 'FAILED'}")
    return b


def main():
    wine, exe, root = sys.argv[1:4]
    prefix = os.environ.get("WINEPREFIX", "")
    runs = int(os.environ.get("BENCH_RUNS", "3"))
    batches = [b for b in os.environ.get("BENCH_BATCHES", "short,long,many").split(",") if b]
    slot_list = [int(v) for v in os.environ.get("BENCH_SLOTS", "4").split(",") if v]
    big = int(os.environ.get("BENCH_BIG", "10000"))
    if any(b not in BATCHES for b in batches):
        print("unknown batch in BENCH_BATCHES", file=sys.stderr)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("cannot become the child subreaper; no sound CPU figures", file=sys.stderr)
        return 2

    prep = run_step(wine, exe, ["prepare", root, ",".join(batches), str(big)], prefix)
    if prep.rc != 0:
        print("prepare failed:", prep.out, file=sys.stderr)
        return 2
    print("CPU method: Linux-side user+system time of every Wine process (wait4 as child "
          "subreaper, exited threads included). Wall times from QueryPerformanceCounter around "
          "the runs. Overhead per job: (program - direct wall time) / jobs.")
    status = 0
    results = []
    for slots in slot_list:
        for batch in batches:
            pairs = [one_pair(wine, exe, root, prefix, batch, slots) for _ in range(runs)]
            res = report_batch(batch, slots, pairs)
            res["slots"] = slots
            results.append(res)
            if not res["ok"]:
                status = 1
    b = big_list(wine, exe, root, prefix, max(slot_list)) if big > 0 else None
    if b is not None and b.get("ok") != 1:
        status = 1
    print("goals:")
    for r in results:
        if r["slots"] != 4:
            continue
        if r["batch"] in GOALS:
            print(f"  {r['batch']} ratio {r['ratio']:.3f} <= {GOALS[r['batch']]:.2f}: "
                  f"{'met' if r['ratio'] <= GOALS[r['batch']] else 'NOT met'}")
        if r["batch"] == "many":
            print(f"  overhead per job {r['job_ms']:.1f} ms <= {GOAL_JOB_MS:.0f}: "
                  f"{'met' if r['job_ms'] <= GOAL_JOB_MS else 'NOT met'}")
        print(f"  {r['batch']} own CPU {r['share']:.2f}% <= {GOAL_OWN_CPU:.0f}%: "
              f"{'met' if r['share'] <= GOAL_OWN_CPU else 'NOT met'} "
              f"(the direct starter's: {r['starter_share']:.2f}%)")
    if b is not None:
        w, mem = b.get("longestwait", 1e9), b.get("peakprivate", 1e9)
        print(f"  big list longest wait {w:.1f} ms <= {GOAL_WAIT_MS:.0f}: "
              f"{'met' if 0 <= w <= GOAL_WAIT_MS else 'NOT met'}; memory {mem:.1f} MB < "
              f"{GOAL_MEMORY_MB:.0f}: {'met' if 0 <= mem < GOAL_MEMORY_MB else 'NOT met'}")
    run_step(wine, exe, ["cleanup", root], prefix)
    return status


if __name__ == "__main__":
    sys.exit(main())
