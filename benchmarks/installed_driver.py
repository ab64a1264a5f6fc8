#!/usr/bin/env python3
"""Times the installed program as a user starts it against a bare starter.

The program is the one the suite's installer put into the benchmark's own
Wine prefix, started the way the file manager starts it: Halberon.exe
-list_to_conv=<list in the temporary folder> -skip_ready_to_conv, on a Wine
virtual desktop, with 4 encoders. Against it run the same ffmpeg command
lines, started four at a time by convert_bench.exe's "direct" step, a bare
starter that only calls CreateProcess and waits: the floor of what starting
children costs under Wine. Each batch runs program and starter alternately,
three times, and every figure is the median of its runs.

Where the times come from. Every Wine process a step starts becomes a child
of this script (it is the child subreaper, see bench_driver.py); a thread
of its own waits for them with a blocking waitid(), so each process's end
is taken within a few milliseconds of its exit, and its start is the
kernel's start time in /proc/<pid>/stat (clock ticks of 10 ms), read while
it is a zombie. That needs nothing inside the program nor inside ffmpeg,
sees every child (ffprobe as well as ffmpeg), and reads program and starter
the same way. From those times:
  start -> first child   the program's (or the starter's) own process start
                         to the start of its first child
  last child -> exit     the end of its last child to its own exit
  slots' idle time       per slot, the end of one encode to the start of the
                         next (the program's examination of each file sits
                         in it)
  own CPU share          its own user+system time against its children's
The totals are the starter's QueryPerformanceCounter around the run, the
same process start for both. A Linux process ends after Wine has already
signalled its end to its parent (its memory is torn down in between), so
a child's end is a few milliseconds late and a bare starter, which exits as
soon as it is told, can show a slightly negative "last child -> exit"; the
program's figure carries the same lag, so the difference of the two holds.
(ffmpeg's -progress files would give no end for the program nor for the
starter, and a wrapper around ffmpeg would add a process start to every
job on one side only.)

Then two lists of many files: names that need no tags (the time from the
program's start to its first encode) and names that need each file's tags
(the longest wait of a WM_NULL sent to the program's window every 50 ms
while the files are examined; the watch ends after BENCH_TAG_WATCH seconds).

usage: installed_driver.py WINE BENCH_EXE ROOT_WINDOWS_PATH PROGRAM_FOLDER
Settings (environment):
  BENCH_RUNS=3              runs of each batch
  BENCH_BATCHES=small,long,many
  BENCH_SLOTS=4             encoders at once
  BENCH_BIG=10000           files of the big lists (0: left out)
  BENCH_TAG_WATCH=30        seconds the list that needs tags is watched
  BENCH_DUMP=1              also lists every process of each run
"""
import ctypes
import os
import sys

import bench_driver as core

BATCHES = {"small": (16, 1), "long": (4, 40), "many": (200, 1)}
GOAL_RATIO = {"small": 1.05, "long": 1.01, "many": 1.05}
GOAL_FIXED_ABOVE = 0.050  # start and exit cost together, above the starter's
GOAL_CPU_TIMES = 1.5  # the program's own CPU share against the starter's
GOAL_FIRST_ENCODE = 2.0
GOAL_WAIT_MS = 100.0


def median(values):
    return core.median(list(values))


def procs(step, *names):
    return [p for p in step.procs if p[0].startswith(names)]


def step_figures(step, owner_name, child_names, slots):
    """The timeline of one step: its owner (the program or the starter) and the children it started."""
    out = core.parse(step.out)
    f = {"wall": out.get("wall", 0.0), "outputs": int(out.get("outputs", 0)), "rc": step.rc}
    owner = procs(step, owner_name)
    kids = procs(step, *child_names)
    encodes = procs(step, "ffmpeg")
    if not owner or not encodes:
        f["ok"] = False
        return f
    o = owner[0]
    f["ok"] = step.rc == 0
    f["lead"] = min(k[2] for k in kids) - o[2]
    f["first_encode"] = min(k[2] for k in encodes) - o[2]
    f["tail"] = o[3] - max(k[3] for k in kids)
    f["fixed"] = f["lead"] + f["tail"]
    gaps = core.slot_gaps(encodes, slots)
    f["encode_each"] = sum(e[3] - e[2] for e in encodes) / len(encodes)
    f["idle"] = sum(gaps)
    f["idle_each"] = f["idle"] / len(gaps) if gaps else 0.0
    f["own"] = o[1]
    f["kids"] = sum(k[1] for k in kids)
    f["share"] = 100.0 * f["own"] / f["kids"] if f["kids"] else 0.0
    f["probes"] = len(procs(step, "ffprobe"))
    f["cmdlines"] = sorted(set(core.shape(c) for c in step.cmdlines.values() if c))
    return f


def dump(step):
    if not os.environ.get("BENCH_DUMP"):
        return
    for c in sorted(set(core.shape(c) for c in step.cmdlines.values() if c)):
        print("    cmd:", c)
    for n, c, a, b, *_ in sorted(step.procs, key=lambda q: q[2]):
        print(f"    {n:16s} cpu {c:7.2f} start {a:10.2f} end {b:10.2f}")


def one_pair(ctx, batch, slots):
    wine, exe, root, prefix, installed = ctx
    prog = core.run_step(wine, exe, ["program", root, batch, str(slots), installed], prefix)
    raw = core.run_step(wine, exe, ["direct", root, batch, str(slots), installed], prefix)
    dump(prog)
    dump(raw)
    p = step_figures(prog, "Halberon", ("ffmpeg", "ffprobe"), slots)
    s = step_figures(raw, "convert_bench", ("ffmpeg",), slots)
    clips = BATCHES[batch][0]
    p["ok"] = p["ok"] and p["outputs"] == clips
    s["ok"] = s["ok"] and s["outputs"] == clips
    return p, s


def verdict(met):
    return "met" if met else "NOT met"


def report_batch(batch, slots, pairs):
    clips, seconds = BATCHES[batch]
    ok = all(p["ok"] and s["ok"] for p, s in pairs)
    if not ok:
        print(f"{batch} batch: a run failed: " +
              "; ".join(f"program rc {p['rc']} outputs {p['outputs']}, starter rc {s['rc']} "
                        f"outputs {s['outputs']}" for p, s in pairs))
        return {"batch": batch, "ok": False}
    m = {}
    for key in ("wall", "lead", "first_encode", "tail", "fixed", "encode_each", "idle", "idle_each",
                "own", "kids", "share", "probes"):
        m["p_" + key] = median(p[key] for p, _ in pairs)
        m["s_" + key] = median(s[key] for _, s in pairs)
    m["ratio"] = median(p["wall"] / s["wall"] for p, s in pairs if s["wall"])
    m["fixed_above"] = median(p["fixed"] - s["fixed"] for p, s in pairs)
    m["cpu_times"] = median(p["share"] / s["share"] for p, s in pairs if s["share"])
    same = all(p["cmdlines"] == s["cmdlines"] for p, s in pairs)
    goal = GOAL_RATIO[batch]
    print(f"{batch} batch ({clips} x {seconds} s clips, 1280x720), {slots} encoders, "
          f"median of {len(pairs)} alternating runs; program | bare starter:")
    print(f"  total time              {m['p_wall']:8.2f} s | {m['s_wall']:8.2f} s   ratio "
          f"{m['ratio']:.3f} (goal <= {goal:.2f}: {verdict(m['ratio'] <= goal)})")
    print(f"  start -> first child    {m['p_lead'] * 1000:8.0f} ms | {m['s_lead'] * 1000:6.0f} ms"
          f"   (first encode {m['p_first_encode'] * 1000:.0f} ms)")
    print(f"  last child -> exit      {m['p_tail'] * 1000:8.0f} ms | {m['s_tail'] * 1000:6.0f} ms")
    print(f"  start + exit together   {m['p_fixed'] * 1000:8.0f} ms | {m['s_fixed'] * 1000:6.0f} ms"
          f"   {m['fixed_above'] * 1000:+.0f} ms above the starter (goal <= "
          f"+{GOAL_FIXED_ABOVE * 1000:.0f}: {verdict(m['fixed_above'] <= GOAL_FIXED_ABOVE)}; floor: "
          f"the starter's {m['s_fixed'] * 1000:.0f} ms)")
    print(f"  each encode             {m['p_encode_each']:8.2f} s | {m['s_encode_each']:8.2f} s")
    print(f"  slots idle between      {m['p_idle']:8.2f} s | {m['s_idle']:8.2f} s   per encode "
          f"{m['p_idle_each'] * 1000:.0f} ms | {m['s_idle_each'] * 1000:.0f} ms"
          f" ({m['p_probes']:.0f} ffprobe runs)")
    print(f"  own CPU of children's   {m['p_share']:7.2f} %  | {m['s_share']:6.2f} %    "
          f"{m['cpu_times']:.2f} times the starter's (goal <= {GOAL_CPU_TIMES:.1f}: "
          f"{verdict(m['cpu_times'] <= GOAL_CPU_TIMES)}; floor: the starter's "
          f"{m['s_share']:.2f} %); {m['p_own']:.2f} s of {m['p_kids']:.2f} s | "
          f"{m['s_own']:.2f} s of {m['s_kids']:.2f} s")
    print(f"  command lines alike: {'yes' if same else 'NO'}; runs: " +
          "; ".join(f"{p['wall']:.2f}/{s['wall']:.2f} s" for p, s in pairs))
    return {"batch": batch, "ok": True, "same": same, **m}


def thread_lines(step, program_start):
    """The program's threads that did work, as offsets from its start."""
    lines = []
    for key, cpu in sorted(step.threads.items(), key=lambda kv: step.thread_times[kv[0]][0]):
        pid, tid = key
        if cpu < 0.05:
            continue
        start, seen = step.thread_times[key]
        name = "window thread" if pid == tid else f"thread {tid}"
        lines.append(f"{name} +{start - program_start:.2f}..+{seen - program_start:.2f} s "
                     f"cpu {cpu:.2f} s")
    return lines


def big_list(ctx, slots, naming, watch):
    wine, exe, root, prefix, installed = ctx
    step = core.run_step(wine, exe, ["biglist", root, str(slots), naming, str(watch), installed],
                         prefix)
    dump(step)
    b = core.parse(step.out)
    hal = procs(step, "Halberon")
    encodes = procs(step, "ffmpeg")
    start = hal[0][2] if hal else 0.0
    first = min(e[2] for e in encodes) if encodes else None
    b["first_encode_linux"] = first - start if hal and first else -1.0
    before = [c for t, c in step.own_samples if first and t <= first]
    b["cpu_by_first"] = before[-1] if before else -1.0
    b["probes"] = len(procs(step, "ffprobe"))
    b["threads"] = thread_lines(step, start) if hal else []
    b["ok"] = b.get("ok") == 1 and step.rc == 0 and bool(hal)
    return b


def report_big(plain, tags, floor_lead):
    floor = (f"a bare starter's first child {floor_lead * 1000:.0f} ms after its start"
             if floor_lead is not None else "the batches give it")
    if plain is not None:
        first = plain["first_encode_linux"]
        print(f"list of {int(plain.get('files', 0))} files whose names need no tags: first encode "
              f"{first:.2f} s after the program's start (goal <= {GOAL_FIRST_ENCODE:.0f} s: "
              f"{verdict(0 <= first <= GOAL_FIRST_ENCODE)}; floor: {floor}); window up {plain.get('window', -1):.2f} "
              f"s; longest WM_NULL wait {plain.get('longestwait', -1):.0f} ms; the program's CPU "
              f"by the first encode {plain['cpu_by_first']:.2f} s; "
              f"{'ok' if plain['ok'] else 'FAILED'}")
        for line in plain["threads"]:
            print("    " + line)
    if tags is not None:
        wait = tags.get("longestwait", -1)
        print(f"list of {int(tags.get('files', 0))} files whose names need tags: longest WM_NULL "
              f"wait {wait:.0f} ms over {int(tags.get('pings', 0))} pings while {tags['probes']} "
              f"files were examined (goal <= {GOAL_WAIT_MS:.0f} ms: "
              f"{verdict(0 <= wait <= GOAL_WAIT_MS)}); {'ok' if tags['ok'] else 'FAILED'}")
        for line in tags["threads"]:
            print("    " + line)


def report_goals(results, plain, tags):
    print("goals at 4 encoders (program | floor: the bare starter's):")
    for r in results:
        if not r["ok"]:
            print(f"  {r['batch']}: no figures (a run failed)")
            continue
        b = r["batch"]
        print(f"  {b}: time {r['ratio']:.3f} of the starter's <= {GOAL_RATIO[b]:.2f}: "
              f"{verdict(r['ratio'] <= GOAL_RATIO[b])}; start + exit "
              f"{r['p_fixed'] * 1000:.0f} ms | {r['s_fixed'] * 1000:.0f} ms, "
              f"{r['fixed_above'] * 1000:+.0f} <= +{GOAL_FIXED_ABOVE * 1000:.0f} ms: "
              f"{verdict(r['fixed_above'] <= GOAL_FIXED_ABOVE)}; own CPU {r['p_share']:.2f} % | "
              f"{r['s_share']:.2f} %, {r['cpu_times']:.2f} <= {GOAL_CPU_TIMES:.1f} times: "
              f"{verdict(r['cpu_times'] <= GOAL_CPU_TIMES)}")
    if plain is not None:
        first = plain["first_encode_linux"]
        print(f"  no-tag list: first encode {first:.2f} s <= {GOAL_FIRST_ENCODE:.0f} s: "
              f"{verdict(0 <= first <= GOAL_FIRST_ENCODE)}")
    if tags is not None:
        wait = tags.get("longestwait", -1)
        print(f"  tag list: longest WM_NULL wait {wait:.0f} ms <= {GOAL_WAIT_MS:.0f} ms: "
              f"{verdict(0 <= wait <= GOAL_WAIT_MS)}")


def main():
    wine, exe, root, folder = sys.argv[1:5]
    prefix = os.environ.get("WINEPREFIX", "")
    installed = "--installed=" + folder
    runs = int(os.environ.get("BENCH_RUNS", "3"))
    batches = [b for b in os.environ.get("BENCH_BATCHES", "small,long,many").split(",") if b]
    # One count of encoders: the first of a list the core part would take.
    slots = int(os.environ.get("BENCH_SLOTS", "4").split(",")[0])
    big = int(os.environ.get("BENCH_BIG", "10000"))
    watch = int(os.environ.get("BENCH_TAG_WATCH", "30"))
    if any(b not in BATCHES for b in batches):
        print("unknown batch in BENCH_BATCHES", file=sys.stderr)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(core.PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("cannot become the child subreaper; no sound figures", file=sys.stderr)
        return 2
    # Ends are taken by the reaper's thread; the step's loop only collects them.
    core.POLL_SECONDS = 0.005
    ctx = (wine, exe, root, prefix, installed)
    prep = core.run_step(wine, exe, ["prepare", root, ",".join(batches), str(big), installed], prefix)
    if prep.rc != 0:
        print("prepare failed:", prep.out, file=sys.stderr)
        return 2
    print(f"The installed program ({folder}) started as a user starts it, against a bare "
          f"starter of the same ffmpeg command lines; times from the kernel's process start and "
          f"end times, CPU from wait4 (see the driver's notes).")
    status = 0
    results = []
    if batches:
        # The first window of a prefix costs Wine seconds of set-up: not measured.
        one_pair(ctx, batches[0], slots)
    for batch in batches:
        pairs = [one_pair(ctx, batch, slots) for _ in range(runs)]
        res = report_batch(batch, slots, pairs)
        results.append(res)
        if not res["ok"] or not res.get("same"):
            status = 1
    plain = big_list(ctx, slots, "plain", 600) if big > 0 else None
    tags = big_list(ctx, slots, "tags", watch) if big > 0 else None
    leads = [r["s_lead"] for r in results if r["ok"]]
    report_big(plain, tags, min(leads) if leads else None)
    if any(b is not None and not b["ok"] for b in (plain, tags)):
        status = 1
    report_goals(results, plain, tags)
    core.run_step(wine, exe, ["cleanup", root, installed], prefix)
    return status


if __name__ == "__main__":
    sys.exit(main())
