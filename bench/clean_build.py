#!/usr/bin/env python3
"""Clean build of zel_derive as a user's `cargo build` compiles it, against
the floor crate (the same derive names, each expanding to nothing).

Each run builds a throwaway user crate that depends on the derive crate by
path, in a new target directory, dev profile. The two crates alternate, so
that drift in the machine's speed hits both alike.

  python3 bench/clean_build.py                 # 5 runs each, all cores
  python3 bench/clean_build.py --runs 10 --cpus 0,1   # a 2-core machine
  python3 bench/clean_build.py --base main     # and the tree of a git revision

There is no syn+quote derive to build offline: the target is set from the
ratios to the floor that one measured on this machine (SYN_QUOTE below).
"""

import argparse
import os
import tempfile

import benchlib as B

# A registry dependency is never built incrementally; a path dependency
# would be, which is not what a user's first build pays.
BASE_ENV = {"CARGO_INCREMENTAL": "0", "CARGO_TERM_COLOR": "never"}

# A minimal syn+quote derive's clean build against the floor's, measured side
# by side on 15 cores (wall 3.70 s vs 0.37 s, CPU 5.10 s vs 0.41 s, medians
# of 5). The target: wall <= 0.5x and CPU <= 0.8x that build.
SYN_QUOTE = {"wall": 3.70 / 0.37, "cpu": 5.10 / 0.41}
TARGET = {"wall": 0.5, "cpu": 0.8}


def measure(variants, runs, cpus, target_root, scratch):
    """variants: (label, crate_dir, package, extra_env). Returns label -> [Run]."""
    users = [(label, B.user_crate(scratch, label, d, p), env) for label, d, p, env in variants]
    results = {label: [] for label, _, _ in users}
    for i in range(runs):
        # Rotate the order each round, so that none is always first.
        order = users[i % len(users):] + users[: i % len(users)]
        for label, path, env in order:
            target = os.path.join(target_root, label)
            B.fresh_dir(target)
            e = dict(BASE_ENV, CARGO_TARGET_DIR=target, **(env or {}))
            r = B.run(["cargo", "build", "--offline"], cwd=path, env=e, taskset=cpus)
            results[label].append(r)
            B.note("  run {}/{} {:<12} wall {:6.2f}s cpu {:6.2f}s".format(i + 1, runs, label, r.wall, r.cpu))
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=5, help="runs of each crate (default 5)")
    ap.add_argument("--cpus", help="CPU list for taskset, e.g. 0,1 for a 2-core machine")
    ap.add_argument("--cxxflags", help="CXXFLAGS for zel_derive's build script (appended to its own)")
    ap.add_argument("--crate", default=B.REPO, help="zel_derive directory (default: this repository)")
    ap.add_argument("--base", help="git revision to build side by side, as 'base'")
    ap.add_argument("--target-root", default=os.path.join(B.REPO, "target-bench-clean"))
    args = ap.parse_args()

    env = {"CXXFLAGS": args.cxxflags} if args.cxxflags else {}
    cores = B.cores(args.cpus)
    B.note("clean builds: {} runs each, {} cores".format(args.runs, cores))
    with tempfile.TemporaryDirectory(prefix="zel-clean-") as scratch:
        variants = [("zel_derive", os.path.abspath(args.crate), "zel_derive", env)]
        if args.base:
            variants.append(("base", B.export_rev(args.base, os.path.join(scratch, "base")), "zel_derive", env))
        variants.append(("floor", B.FLOOR, "zel_floor", {}))
        res = measure(variants, args.runs, args.cpus, args.target_root, scratch)
    floor = res["floor"]
    fwall, fcpu = B.median([r.wall for r in floor]), B.median([r.cpu for r in floor])
    rows = []
    for label, _, _, _ in variants:
        x = res[label]
        w, c = B.median([r.wall for r in x]), B.median([r.cpu for r in x])
        rows.append(
            [label, "%.2f" % w, "%.0f%%" % (100 * B.spread([r.wall for r in x])), "%.2f" % c,
             "%.0f%%" % (100 * B.spread([r.cpu for r in x])), "%.2fx" % (w / fwall), "%.2fx" % (c / fcpu),
             "%.2fx" % (w / fwall / SYN_QUOTE["wall"]), "%.2fx" % (c / fcpu / SYN_QUOTE["cpu"])]
        )
    print("Clean dev build, {} runs each, {} cores (medians; ± is half the range; "
          "syn+quote = the floor x {:.1f} wall, x {:.1f} CPU)".format(args.runs, cores, SYN_QUOTE["wall"], SYN_QUOTE["cpu"]))
    B.table(
        ["crate", "wall s", "± wall", "CPU s", "± CPU", "wall / floor", "CPU / floor", "wall / syn+quote",
         "CPU / syn+quote"],
        rows,
    )
    ours = res["zel_derive"]
    w, c = B.median([r.wall for r in ours]), B.median([r.cpu for r in ours])
    rw, rc = w / fwall / SYN_QUOTE["wall"], c / fcpu / SYN_QUOTE["cpu"]
    verdict = "holds" if rw <= TARGET["wall"] and rc <= TARGET["cpu"] else "MISSED"
    print(
        "clean build ({} cores): wall {:.2f}s = {:.2f}x floor = {:.2f}x syn+quote; CPU {:.2f}s = {:.2f}x floor = "
        "{:.2f}x syn+quote; target wall <= {}x and CPU <= {}x syn+quote {}".format(
            cores, w, w / fwall, rw, c, c / fcpu, rc, TARGET["wall"], TARGET["cpu"], verdict)
    )


if __name__ == "__main__":
    main()
