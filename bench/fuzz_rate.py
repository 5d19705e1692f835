#!/usr/bin/env python3
"""The fuzz target against an earlier one: executions a second and coverage.

Builds the target of commit REV (from `git archive`, so that its own core,
seeds and dictionary come with it) and this checkout's two builds, then runs
three single fuzzing processes side by side, at the same time, for the same
seconds, each from its own seeds:

  * `REV`:  REV's `zel_fuzz_bridge`
  * `full`: this checkout's `zel_fuzz_bridge_asan` (the replay build: the
    same sanitizers as a target from before the split)
  * `fast`: this checkout's `zel_fuzz_bridge` (the build that finds)

Each round starts from empty corpus folders. After the rounds, every target's
corpus of all rounds is replayed once (`-runs=0`) with AddressSanitizer and
UndefinedBehaviorSanitizer (REV's target, or `full` for both of this
checkout's), and its coverage printed: `cov` counts edges, `ft` features.
The two harnesses differ in code, so the edges count a little of each
harness besides the core. Prints medians over the rounds and the ratios.

Usage: bench/fuzz_rate.py --against REV [--seconds S] [--rounds R]
       [--corpus DIR]   also replay DIR (a campaign's corpus) with `full`
"""

import argparse
import os
import re
import subprocess
import sys

from benchlib import REPO, cores, export_rev, fresh_dir, median, note, spread, table

WORK = os.path.join(REPO, "build-fuzz-rate")
FLAGS = ["-max_len=8192", "-rss_limit_mb=2048", "-timeout=10", "-print_final_stats=1"]


def build(source, build_dir, targets):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(
            ["cmake", "-S", source, "-B", build_dir, "-DZEL_FUZZ=ON", "-DCMAKE_CXX_COMPILER=clang++",
             "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
            check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", *targets, "-j", str(cores())],
                   check=True, stdout=subprocess.DEVNULL)


def checkout(rev):
    """REV's tree, unpacked once per commit."""
    sha = subprocess.run(["git", "-C", REPO, "rev-parse", rev], check=True, capture_output=True,
                         text=True).stdout.strip()
    tree = os.path.join(WORK, "rev-" + sha[:12])
    if not os.path.isdir(tree):
        export_rev(sha, tree)
    return tree


class Target:
    def __init__(self, name, binary, replay, tree):
        self.name = name
        self.binary = binary
        self.replay = replay  # the ASan+UBSan build that measures coverage
        self.seeds = [d for d in (os.path.join(tree, "fuzz", s) for s in ("corpus", "regressions"))
                      if os.path.isdir(d)]
        self.dict = os.path.join(tree, "fuzz", "rust.dict")
        self.rates = []
        self.corpora = []

    def start(self, seconds, corpus, log):
        fresh_dir(corpus)
        self.corpora.append(corpus)
        cmd = [self.binary, "-max_total_time=%d" % seconds, "-dict=" + self.dict,
               "-artifact_prefix=" + corpus + "-"] + FLAGS + [corpus] + self.seeds
        return subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=open(log, "w"))

    def finish(self, proc, log):
        status = proc.wait()
        text = open(log, errors="replace").read()
        if status != 0:
            sys.stderr.write(text[-3000:])
            raise SystemExit("%s failed (exit %d); log: %s" % (self.name, status, log))
        self.rates.append(stat(text, "average_exec_per_sec"))


def stat(text, name):
    found = re.findall(r"^stat::%s:\s*(\d+)" % name, text, re.M)
    return int(found[-1]) if found else 0


def coverage(binary, dirs, log):
    with open(log, "w") as out:
        status = subprocess.run([binary, "-runs=0", "-max_len=1048576"] + dirs, stdout=out,
                                stderr=subprocess.STDOUT).returncode
    text = open(log, errors="replace").read()
    if status != 0:
        sys.stderr.write(text[-3000:])
        raise SystemExit("replay failed (exit %d); log: %s" % (status, log))
    last = re.findall(r"^#(\d+)\s+(?:INITED|DONE)\s+cov: (\d+) ft: (\d+)", text, re.M)[-1]
    return int(last[0]), int(last[1]), int(last[2])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--against", required=True, metavar="REV", help="the commit to compare with")
    parser.add_argument("--seconds", type=int, default=60, help="of each fuzzing run (default 60)")
    parser.add_argument("--rounds", type=int, default=3, help="side-by-side runs (default 3)")
    parser.add_argument("--corpus", metavar="DIR", help="a corpus to replay with this checkout's full build")
    args = parser.parse_args()

    old_tree = checkout(args.against)
    old_build = old_tree + "-build"
    new_build = os.path.join(WORK, "this")
    note("building %s and this checkout" % args.against)
    build(old_tree, old_build, ["zel_fuzz_bridge"])
    build(REPO, new_build, ["zel_fuzz_bridge", "zel_fuzz_bridge_asan"])
    old_bin = os.path.join(old_build, "fuzz", "zel_fuzz_bridge")
    full_bin = os.path.join(new_build, "fuzz", "zel_fuzz_bridge_asan")
    targets = [
        Target(args.against, old_bin, old_bin, old_tree),
        Target("full", full_bin, full_bin, REPO),
        Target("fast", os.path.join(new_build, "fuzz", "zel_fuzz_bridge"), full_bin, REPO),
    ]

    runs = os.path.join(WORK, "runs")
    fresh_dir(runs)
    for r in range(args.rounds):
        note("round %d of %d: %d s" % (r + 1, args.rounds, args.seconds))
        started = []
        for i, t in enumerate(targets):
            base = os.path.join(runs, "%d-%d" % (r, i))
            started.append((t, t.start(args.seconds, base, base + ".log"), base + ".log"))
        for t, proc, log in started:
            t.finish(proc, log)

    base_rate = median(targets[0].rates)
    rows = []
    for i, t in enumerate(targets):
        inputs, cov, ft = coverage(t.replay, t.corpora, os.path.join(runs, "replay-%d.log" % i))
        rate = median(t.rates)
        rows.append([t.name, "%.0f" % rate, "%.0f%%" % (100 * spread(t.rates)),
                     "%.2f" % (rate / base_rate if base_rate else float("nan")), inputs, cov, ft])
    print("One process each, %d rounds of %d s side by side; coverage of each one's corpora replayed"
          % (args.rounds, args.seconds))
    table(["target", "exec/s (median)", "spread", "x " + args.against, "inputs replayed", "cov", "ft"], rows)
    if args.corpus:
        inputs, cov, ft = coverage(full_bin, [args.corpus], os.path.join(runs, "replay-corpus.log"))
        print("%s replayed with full: %d inputs, cov: %d, ft: %d" % (args.corpus, inputs, cov, ft))
    fast = median(targets[2].rates)
    print("fuzz rate: fast %.0f/s, full %.0f/s, %s %.0f/s: fast is %.1fx" % (
        fast, median(targets[1].rates), args.against, base_rate, fast / base_rate if base_rate else float("nan")))


if __name__ == "__main__":
    main()
