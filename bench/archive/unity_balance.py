#!/usr/bin/env python3
"""How well a weight of each source balances build.rs's unity files: for
each weight, the sources are split as build.rs splits them (the heaviest
first, each into the lightest file so far, ties by name), for 2 and 4 files,
and every file is compiled once under valgrind, with the flags build.rs
uses, for the compiler's instruction count (the machine's load does not move
it). The slower file decides a clean build's wall time.

  python3 bench/unity_balance.py --cpus 12,13,14
  python3 bench/unity_balance.py --without tokens/lexer.cpp --weights bytes,cost

Weights: `bytes`, the size (build.rs's); `cost`, `;` and `{` in the text
plus 35 per source; `stmts`, `;` and `{` outside comments and literals.
--without leaves sources out of the split (their headers stay in `src/`),
as a tree that moved them elsewhere would. The files are compiled, not
linked.
"""

import argparse
import concurrent.futures
import os
import queue
import re
import subprocess
import tempfile

import benchlib as B

FLAGS = ["-std=c++17", "-fvisibility=hidden", "-Og", "-fPIC"]


def code(text):
    """`text` without its comments and literals (raw strings too)."""
    text = re.sub(r'R"([^(]*)\((?:.|\n)*?\)\1"', " ", text)
    return re.sub(r'//[^\n]*|/\*(?:.|\n)*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])+\'', " ", text)


WEIGHTS = {
    "bytes": len,
    "cost": lambda t: t.count(";") + t.count("{") + 35,
    "stmts": lambda t: code(t).count(";") + code(t).count("{"),
}


def split(weights, parts):
    files = [[] for _ in range(parts)]
    sums = [0] * parts
    for name in sorted(weights, key=lambda n: (-weights[n], n)):
        lightest = min(range(parts), key=lambda i: (sums[i], i))
        sums[lightest] += weights[name]
        files[lightest].append(name)
    return files


def instructions(unit, src, cpu, scratch):
    cmd = ["taskset", "-c", cpu, "valgrind", "--tool=cachegrind", "--cache-sim=no",
           "--cachegrind-out-file=/dev/null", "--trace-children=yes", "c++"] + FLAGS + [
           "-I", src, "-c", unit, "-o", unit + ".o"]
    err = subprocess.run(cmd, cwd=scratch, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, check=True).stderr
    return max(int(m.replace(",", "")) for m in re.findall(r"I\s+refs:\s+([\d,]+)", err))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--weights", default="bytes,cost,stmts", help="comma-separated, of: " + ", ".join(WEIGHTS))
    ap.add_argument("--without", default="", help="comma-separated sources (under src/) to leave out")
    ap.add_argument("--parts", default="2,4", help="unity file counts (default 2,4)")
    ap.add_argument("--cpus", default="2", help="CPUs to compile on, one compile each at a time")
    args = ap.parse_args()

    src = os.path.join(B.REPO, "src")
    left_out = set(filter(None, args.without.split(",")))
    texts = {}
    for root, _, names in os.walk(src):
        for name in names:
            rel = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
            if name.endswith(".cpp") and rel not in left_out:
                texts[rel] = open(os.path.join(root, name)).read()

    plan = []  # (weight, parts, [unit text])
    for weight in args.weights.split(","):
        for parts in map(int, args.parts.split(",")):
            files = split({n: WEIGHTS[weight](t) for n, t in texts.items()}, parts)
            plan.append((weight, parts, ["".join('#include "%s"\n' % n for n in f) for f in files]))
    units = sorted({u for _, _, us in plan for u in us})
    cpus = queue.Queue()
    for cpu in args.cpus.split(","):
        cpus.put(cpu)
    with tempfile.TemporaryDirectory(prefix="zel-balance-") as scratch:
        def measure(i):
            path = os.path.join(scratch, "unit%d.cpp" % i)
            with open(path, "w") as f:
                f.write(units[i])
            cpu = cpus.get()
            try:
                return instructions(path, src, cpu, scratch)
            finally:
                cpus.put(cpu)
        with concurrent.futures.ThreadPoolExecutor(len(args.cpus.split(","))) as pool:
            counts = dict(zip(units, pool.map(measure, range(len(units)))))

    print("unity files by weight, G instructions (c++ {}){}".format(
        " ".join(FLAGS), ", without " + ", ".join(sorted(left_out)) if left_out else ""))
    B.table(["weight", "files", "slower file", "each file"],
            [[w, str(p), "%.3f" % (max(counts[u] for u in us) / 1e9),
              " / ".join("%.3f" % (counts[u] / 1e9) for u in us)] for w, p, us in plan])


if __name__ == "__main__":
    main()
