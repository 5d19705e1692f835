#!/usr/bin/env python3
"""Where the C++ core's compile time goes, with the flags build.rs uses
(read from it: -std=c++17 -fvisibility=hidden -Og -fPIC today).

  * clang++ -ftime-trace of each source compiled alone: front end (of it the
    standard headers, included from anywhere) and back end per source, and
    the functions the back end spends most on, over all sources;
  * g++ -ftime-report of all sources as one unit: the phases, and the passes
    that take most.

Each compile runs once per --runs and the medians are kept; the machine's
load makes single figures rough (±10-20%), the shares are steadier.

With --units REV, instead: the unity files exactly as build.rs writes them
for a 2-core build (`cargo build -j 2`, NUM_JOBS=2), of this tree and of
REV, each compiled with c++ and the flags above, alternating, CPU time per
file; with --instructions also the compiler's instruction count
(valgrind, once per file), which the machine's load does not move.

  python3 bench/core_profile.py
  python3 bench/core_profile.py --runs 3 --top 15
  python3 bench/core_profile.py --units main --runs 11 --cpu 11 --instructions
"""

import argparse
import collections
import glob
import json
import resource
import os
import re
import subprocess
import tempfile

import benchlib as B

FLAGS = B.core_flags()
SRC = B.core_dir()


def sources():
    return sorted(os.path.relpath(p, SRC) for p in glob.glob(os.path.join(SRC, "**", "*.cpp"), recursive=True))


def demangle(names):
    if not names:
        return []
    out = subprocess.run(["c++filt"], input="\n".join(names), stdout=subprocess.PIPE, text=True).stdout
    return out.splitlines()


def short(name, width=70):
    # Drop the argument list.
    name = name.replace("(anonymous namespace)", "{anon}")
    name = re.sub(r"\(.*\)", "()", name)
    return name if len(name) <= width else name[: width - 3] + "..."


def trace(source, scratch):
    """One clang++ -ftime-trace compile: (frontend, std headers, backend) in
    seconds, and backend time per mangled function."""
    obj = os.path.join(scratch, "t.o")
    subprocess.run(
        ["clang++"] + FLAGS + ["-I", SRC, "-ftime-trace", "-ftime-trace-granularity=50", "-c",
                               os.path.join(SRC, source), "-o", obj],
        check=True,
    )
    events = json.load(open(os.path.join(scratch, "t.json")))["traceEvents"]
    total = {e["name"]: e["dur"] / 1e6 for e in events if e["name"].startswith("Total ")}
    # Standard headers at the outermost level they are reached from our files.
    headers = 0.0
    spans = sorted((e["ts"], e["ts"] + e["dur"], e["args"]["detail"]) for e in events if e["name"] == "Source")
    end = -1
    for start, stop, path in spans:
        if start >= end and not os.path.abspath(path).startswith(SRC):
            headers += (stop - start) / 1e6
            end = stop
    functions = collections.Counter()
    for e in events:
        if e["name"] in ("OptFunction", "CodeGen Function"):
            detail = e.get("args", {}).get("detail", "")
            if detail:
                functions[detail] += e["dur"] / 1e6
    return total.get("Total Frontend", 0), headers, total.get("Total Backend", 0), functions


def time_report(scratch):
    """g++ -ftime-report of every source in one unit: {line name: wall s}."""
    unit = os.path.join(scratch, "all.cpp")
    with open(unit, "w") as f:
        f.writelines('#include "{}"\n'.format(s) for s in sources())
    err = subprocess.run(
        ["g++"] + FLAGS + ["-I", SRC, "-ftime-report", "-c", unit, "-o", os.path.join(scratch, "all.o")],
        stderr=subprocess.PIPE, text=True, check=True,
    ).stderr
    rows = {}
    for line in err.splitlines():
        # " phase parsing   :   0.45 ( 17%)   0.10 ( 27%)   0.56 ( 18%)   105M ( 59%)"
        m = re.match(r"^\s*(.+?)\s*:\s*([\d.]+)\s*\(\s*\d+%\)\s*([\d.]+)\s*\(\s*\d+%\)\s*([\d.]+)", line)
        if m:
            rows[m.group(1)] = float(m.group(4))
        m = re.match(r"^\s*TOTAL\s*:\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)", line)
        if m:
            rows["TOTAL"] = float(m.group(3))
    return rows


def unity_files(crate, target):
    """Builds `crate` as a 2-core clean build does; returns the folder of the
    unity files build.rs wrote."""
    B.run(["cargo", "build", "--offline", "-p", "zel_derive", "-j", "2"], cwd=crate,
          env={"CARGO_TARGET_DIR": target}, quiet_stdout=True)
    found = glob.glob(os.path.join(target, "debug", "build", "zel_derive-*", "out", "unity"))
    if not found:
        raise SystemExit("no unity files under " + target)
    return max(found, key=os.path.getmtime)


def compare_units(args):
    with tempfile.TemporaryDirectory(prefix="zel-units-") as scratch:
        variants = [("ours", B.REPO), ("base", B.export_rev(args.units, os.path.join(scratch, "base")))]
        files = []  # (variant, unit file, its folder, compile command)
        for label, crate in variants:
            unity = unity_files(crate, os.path.join(scratch, label + "-target"))
            flags = FLAGS + ["-I", B.core_dir(crate)]
            for unit in sorted(glob.glob(os.path.join(unity, "unit*.cpp"))):
                name = os.path.basename(unit)
                files.append((label, name, unity, ["c++"] + flags + ["-c", name, "-o", os.path.join(scratch, "u.o")]))
        times = collections.defaultdict(list)
        for i in range(args.runs):
            for label, name, unity, cmd in files:
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                subprocess.run(["taskset", "-c", args.cpu] + cmd, cwd=unity, check=True)
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                times[label, name].append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
            B.note("  round {}/{}".format(i + 1, args.runs))
        counts = {(l, n): B.instructions(cmd, unity, args.cpu) for l, n, unity, cmd in files} if args.instructions else {}
        rows = []
        for label, name, unity, _ in files:
            t = times[label, name]
            sources = open(os.path.join(unity, name)).read().count("#include")
            rows.append([label, name, str(sources), "%.3f" % B.median(t), "%.0f%%" % (100 * B.spread(t)),
                         "%.3f" % min(t)] + (["%.3f" % (counts[label, name] / 1e9)] if counts else []))
    print("unity files of a 2-core build, this tree (ours) against {} (base), CPU s on CPU {}, {} rounds".format(
        args.units, args.cpu, args.runs))
    B.table(["tree", "file", "sources", "med s", "±", "min s"] + (["G instructions"] if counts else []), rows)

    def slowest(label, pick):
        return max(pick(label, n) for l, n, _, _ in files if l == label)

    ratios = ["slower file ours/base: med {:.3f}x, min {:.3f}x".format(
        slowest("ours", lambda l, n: B.median(times[l, n])) / slowest("base", lambda l, n: B.median(times[l, n])),
        slowest("ours", lambda l, n: min(times[l, n])) / slowest("base", lambda l, n: min(times[l, n])))]
    if counts:
        ratios.append("instructions {:.3f}x".format(slowest("ours", lambda l, n: counts[l, n]) /
                                                    slowest("base", lambda l, n: counts[l, n])))
    print("; ".join(ratios))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=3, help="compiles of each (default 3)")
    ap.add_argument("--top", type=int, default=12, help="rows of the function and pass tables (default 12)")
    ap.add_argument("--units", metavar="REV", help="compare build.rs's unity files of a 2-core build with REV's")
    ap.add_argument("--cpu", default="2", help="with --units: the CPU to pin the compiles to (default 2)")
    ap.add_argument("--instructions", action="store_true", help="with --units: count instructions too (valgrind)")
    args = ap.parse_args()
    if args.units:
        return compare_units(args)

    per_source = collections.defaultdict(list)
    functions = collections.defaultdict(list)
    reports = []
    with tempfile.TemporaryDirectory(prefix="zel-profile-") as scratch:
        for i in range(args.runs):
            for source in sources():
                front, headers, back, fns = trace(source, scratch)
                per_source[source].append((front, headers, back))
                for name, t in fns.items():
                    functions[name].append(t)
            reports.append(time_report(scratch))
            B.note("  round {}/{}".format(i + 1, args.runs))

    def med(rows, k):
        return B.median([r[k] for r in rows])

    table = sorted(((s, med(r, 0), med(r, 1), med(r, 2)) for s, r in per_source.items()), key=lambda x: -(x[1] + x[3]))
    print("clang++ -ftime-trace, each source alone, {} (medians of {})".format(" ".join(FLAGS), args.runs))
    B.table(
        ["source", "front end s", "of it std headers s", "back end s", "total s"],
        [[s, "%.2f" % f, "%.2f" % h, "%.2f" % b, "%.2f" % (f + b)] for s, f, h, b in table]
        + [["all", "%.2f" % sum(x[1] for x in table), "%.2f" % sum(x[2] for x in table),
            "%.2f" % sum(x[3] for x in table), "%.2f" % sum(x[1] + x[3] for x in table)]],
    )
    # A function's time is summed over the sources that compile it (inline
    # code in headers is compiled by each).
    summed = sorted(((sum(ts) / args.runs, name) for name, ts in functions.items()), reverse=True)[: args.top]
    names = demangle([n for _, n in summed])
    print("clang++ back end: the functions that take most, summed over all sources (mean of {})".format(args.runs))
    B.table(["function", "s"], [[short(n), "%.3f" % t] for (t, _), n in zip(summed, names)])

    keys = [k for k in reports[0] if all(k in r for r in reports)]
    phases = [k for k in keys if k.startswith("phase ")]
    passes = sorted((k for k in keys if not k.startswith("phase ") and k != "TOTAL"),
                    key=lambda k: -B.median([r[k] for r in reports]))[: args.top]
    total = B.median([r["TOTAL"] for r in reports])
    print("g++ -ftime-report, all sources as one unit, {} (wall, medians of {})".format(" ".join(FLAGS), args.runs))
    B.table(
        ["phase or pass", "wall s", "share"],
        [[k, "%.2f" % B.median([r[k] for r in reports]), "%.0f%%" % (100 * B.median([r[k] for r in reports]) / total)]
         for k in phases + passes] + [["TOTAL", "%.2f" % total, "100%"]],
    )


if __name__ == "__main__":
    main()
