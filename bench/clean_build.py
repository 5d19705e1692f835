#!/usr/bin/env python3
"""Clean build of zel_derive as a user's `cargo build` compiles it, against
the floor crate (the same derive names, each expanding to nothing).

Each run builds a throwaway user crate that depends on the derive crate by
path, in a new target directory, dev profile. The two crates alternate, so
that drift in the machine's speed hits both alike.

  python3 bench/clean_build.py                 # 5 runs each, all cores
  python3 bench/clean_build.py --runs 10 --cpus 0,1   # a 2-core machine
"""

import argparse
import os
import re
import tempfile

import benchlib as B

# A registry dependency is never built incrementally; a path dependency
# would be, which is not what a user's first build pays.
BASE_ENV = {"CARGO_INCREMENTAL": "0", "CARGO_TERM_COLOR": "never"}


def user_crate(root, label, crate_dir, package):
    """A minimal user of the derive crate, named after the variant."""
    path = os.path.join(root, "user_" + label)
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    dep = '{{ path = "{}"{} }}'.format(
        crate_dir, "" if package == "zel_derive" else ', package = "{}"'.format(package)
    )
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write(
            '[package]\nname = "user_{}"\nversion = "0.0.0"\nedition = "2021"\n'
            "publish = false\n\n[dependencies]\nzel_derive = {}\n\n[workspace]\n".format(
                re.sub(r"\W", "_", label), dep
            )
        )
    with open(os.path.join(path, "src", "lib.rs"), "w") as f:
        f.write("pub use zel_derive::*;\n")
    return path


def measure(variants, runs, cpus, target_root, scratch):
    """variants: (label, crate_dir, package, extra_env). Returns label -> [Run]."""
    users = [(label, user_crate(scratch, label, d, p), env) for label, d, p, env in variants]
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
    ap.add_argument("--target-root", default=os.path.join(B.REPO, "target-bench-clean"))
    args = ap.parse_args()

    env = {"CXXFLAGS": args.cxxflags} if args.cxxflags else {}
    cores = len(args.cpus.split(",")) if args.cpus else B.cores()
    B.note("clean builds: {} runs each, {} cores".format(args.runs, cores))
    with tempfile.TemporaryDirectory(prefix="zel-clean-") as scratch:
        res = measure(
            [("zel_derive", os.path.abspath(args.crate), "zel_derive", env), ("floor", B.FLOOR, "zel_floor", {})],
            args.runs,
            args.cpus,
            args.target_root,
            scratch,
        )
    ours, floor = res["zel_derive"], res["floor"]
    wall = [B.median([r.wall for r in x]) for x in (ours, floor)]
    cpu = [B.median([r.cpu for r in x]) for x in (ours, floor)]
    print("Clean dev build, {} runs each, {} cores (medians; ± is half the range)".format(args.runs, cores))
    B.table(
        ["crate", "wall s", "± wall", "CPU s", "± CPU", "wall / floor", "CPU / floor"],
        [
            [label, "%.2f" % w, "%.0f%%" % (100 * B.spread([r.wall for r in x])), "%.2f" % c,
             "%.0f%%" % (100 * B.spread([r.cpu for r in x])), "%.2fx" % (w / wall[1]), "%.2fx" % (c / cpu[1])]
            for label, x, w, c in (("zel_derive", ours, wall[0], cpu[0]), ("floor", floor, wall[1], cpu[1]))
        ],
    )
    rw, rc = wall[0] / wall[1], cpu[0] / cpu[1]
    verdict = "holds" if rw <= 3 and rc <= 3 else "MISSED"
    print(
        "clean build ({} cores): wall {:.2f}s vs floor {:.2f}s = {:.2f}x; CPU {:.2f}s vs {:.2f}s = {:.2f}x; "
        "target <= 3x {}".format(cores, wall[0], wall[1], rw, cpu[0], cpu[1], rc, verdict)
    )


if __name__ == "__main__":
    main()
