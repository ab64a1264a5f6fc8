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

usage: bench_driver.py WINE BENCH_EXE ROOT_WINDOWS_PATH
BENCH_DUMP=1 also lists every process of each run and the encoders' command lines.
"""
import ctypes
import os
import re
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
TICK = os.sysconf("SC_CLK_TCK")
CLIPS = 8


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


def read_cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return ""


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
                    st = read_stat(p)
                    if st:
                        step.own_samples.append((boottime(), st[1]))
        try:
            info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOWAIT | os.WNOHANG)
        except ChildProcessError:
            info = None
        if info is None:
            if done_at is not None:
                # Wine signals a process's end before its Linux process is
                # gone: wait for the step's stragglers.
                if not transient_alive(before) or now - done_at > 15:
                    break
            time.sleep(0.02)
            continue
        zpid = info.si_pid
        st = read_stat(zpid)
        end = boottime()
        _, status, ru = os.wait4(zpid, 0)
        cpu = ru.ru_utime + ru.ru_stime
        comm = st[0] if st else "?"
        start = st[2] if st else end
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


def main():
    wine, exe, root = sys.argv[1:4]
    prefix = os.environ.get("WINEPREFIX", "")
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("cannot become the child subreaper; no sound CPU figures", file=sys.stderr)
        return 2

    prep = run_step(wine, exe, ["prepare", root], prefix)
    if prep.rc != 0:
        print("prepare failed:", prep.out, file=sys.stderr)
        return 2
    print("CPU method: Linux-side user+system time of every Wine process (wait4 as child "
          "subreaper, exited threads included); wineserver/explorer/services by /proc deltas. "
          "Wall times from QueryPerformanceCounter around the runs.")
    status = 0
    for slots in (2, 4):
        prog = run_step(wine, exe, ["program", root, str(slots)], prefix)
        raw = run_step(wine, exe, ["direct", root, str(slots)], prefix)
        p, r = parse(prog.out), parse(raw.out)
        if prog.rc != 0 or raw.rc != 0 or p.get("outputs") != CLIPS or r.get("outputs") != CLIPS:
            status = 1
        own = sum(c for n, c, *_ in prog.procs if n.startswith("Halberon"))
        kids = sum(c for n, c, *_ in prog.procs if n.startswith(("ffmpeg", "ffprobe")))
        consoles = sum(c for n, c, *_ in prog.procs if n.startswith("conhost"))
        raw_consoles = sum(c for n, c, *_ in raw.procs if n.startswith("conhost"))
        kids_ff = sum(c for n, c, *_ in prog.procs if n.startswith("ffmpeg"))
        kids_probe = sum(c for n, c, *_ in prog.procs if n.startswith("ffprobe"))
        direct = sum(c for n, c, *_ in raw.procs if n.startswith("ffmpeg"))
        same = sorted(set(shape(c) for c in prog.cmdlines.values() if c)) == sorted(set(shape(c) for c in raw.cmdlines.values() if c))
        ratio = p["wall"] / r["wall"] if r.get("wall") else 0.0
        share = 100.0 * own / kids if kids else 0.0
        print(f"{slots} encoders: program {p.get('wall', 0):.2f} s, direct {r.get('wall', 0):.2f} s, "
              f"wall-time ratio {ratio:.3f} (goal <= 1.05); program CPU {own:.2f} s = {share:.2f}% "
              f"of the children's {kids:.2f} s (goal <= 2%); outputs {int(p.get('outputs', 0))}/{CLIPS}, "
              f"direct {int(r.get('outputs', 0))}/{CLIPS}")
        print(f"  children: ffmpeg {kids_ff:.2f} s, ffprobe {kids_probe:.2f} s; direct ffmpeg "
              f"{direct:.2f} s; Wine console hosts: program {consoles:.2f} s, direct {raw_consoles:.2f} s; "
              f"ffmpeg command lines alike apart from paths: {'yes' if same else 'NO'} "
              f"({len(prog.cmdlines)}/{len(raw.cmdlines)} seen); Wine services during the run: program {prog.helpers_cpu:.2f} s, "
              f"direct {raw.helpers_cpu:.2f} s ({', '.join(f'{k} {v:.2f}' for k, v in sorted(prog.helpers.items()))}); "
              f"GetProcessTimes said program {p.get('wincpu', 0):.2f} s, direct children {r.get('wincpu', 0):.2f} s")
        if os.environ.get("BENCH_DUMP"):
            for st in (prog, raw):
                for c in sorted(set(shape(c) for c in st.cmdlines.values() if c)):
                    print("    cmd:", c)
            for st in (prog, raw):
                for n, c, a, b, *_ in sorted(st.procs, key=lambda q: q[2]):
                    print(f"    {n:16s} cpu {c:7.2f} start {a:10.2f} end {b:10.2f}")
        tp, tr = timeline(prog, slots, True), timeline(raw, slots, False)
        if tp and tr:
            print(f"  program timeline: first ffprobe {tp['first_probe']:.2f} s after start; "
                  f"{tp['lead_probes']} ffprobe runs ({tp['lead_probe_span']:.2f} s) before the first "
                  f"encode, which starts {tp['lead_in']:.2f} s after start; {tp['probes']} ffprobe runs "
                  f"in all, {tp['probe_mean']:.2f} s each; encodes {tp['encode_mean']:.2f} s each, "
                  f"span {tp['encode_span']:.2f} s; slot idle between encodes {tp['gap_sum']:.2f} s "
                  f"({tp['gap_mean']:.3f} s each: slot freed to ffprobe start {tp['dispatch']:.3f} s, "
                  f"ffprobe {tp['probe_job']:.3f} s, ffprobe end to encode start {tp['spawn']:.3f} s); "
                  f"exit {tp['tail']:.2f} s after the last encode")
            print(f"  program CPU: {tp['own_before']:.2f} s before the first encode started; "
                  f"window thread {tp['own_main']:.2f} s, other threads {tp['own_other']:.2f} s "
                  f"({tp['threads']} threads seen, sampled every 0.1 s)")
            print(f"  direct timeline: encodes {tr['encode_mean']:.2f} s each, span "
                  f"{tr['encode_span']:.2f} s; slot idle between encodes {tr['gap_sum']:.2f} s "
                  f"({tr['gap_mean']:.3f} s each)")
    run_step(wine, exe, ["cleanup", root], prefix)
    return status


if __name__ == "__main__":
    sys.exit(main())
