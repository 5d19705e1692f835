#!/usr/bin/env python3
"""The lib step of a clean build alone: rustc compiling `src/lib.rs` (with
`src/host.rs`) as a user's `cargo build` runs it, against the floor
crate's and, side by side, another tree's.

For each crate, one clean `cargo build -v` of a throwaway user crate gives
the exact rustc command of the derive crate's lib (the build script has run
by then, so its archive is in place). That command is then rerun N rounds,
the crates alternating and rotating, each into a fresh output directory,
pinned with `taskset`. With `--passes`, every run adds `-Z time-passes`
(`RUSTC_BOOTSTRAP=1`) and the medians of the main passes are printed too.

  python3 bench/lib_step.py --cpus 8,9 --runs 15             # this tree, floor
  python3 bench/lib_step.py --cpus 8,9 --base main --runs 15  # and main's tree
  python3 bench/lib_step.py --baseline /tmp/old --passes      # a directory

`--items` prints, for each crate, what its lib hands to code generation:
mono items, lines of LLVM IR (one codegen unit) and the largest functions
by IR lines, generic instances summed by their function. `--instructions`
counts what rustc itself executes (valgrind's cachegrind, once per crate,
its threads included, the linker left out), for the whole step and for the
front end alone (`--emit=metadata`): unlike times, the machine's load does
not move these.

  python3 bench/lib_step.py --base main --items 30 --instructions --runs 0
"""

import argparse
import collections
import os
import re
import shlex
import subprocess
import tempfile

import benchlib as B

BASE_ENV = {"CARGO_INCREMENTAL": "0", "CARGO_TERM_COLOR": "never"}
PASSES = [
    "expand_crate",
    "type_check_crate",
    "MIR_borrow_checking",
    "monomorphization_collector_graph_walk",
    "codegen_to_LLVM_IR",
    "LLVM_passes",
    "link",
    "total",
]


def lib_command(label, crate_dir, package, target_root, scratch, cpus):
    """The rustc command (a list) that cargo runs for the crate's lib."""
    user = B.user_crate(scratch, label, crate_dir, package)
    target = os.path.join(target_root, label)
    B.fresh_dir(target)
    r = B.run(["cargo", "build", "--offline", "-v"], cwd=user, env=dict(BASE_ENV, CARGO_TARGET_DIR=target),
              taskset=cpus)
    for m in re.finditer(r"Running `([^`]*)`", r.output):
        cmd = shlex.split(m.group(1))
        if "--crate-name" in cmd and cmd[cmd.index("--crate-name") + 1] == package:
            return cmd
    raise SystemExit("no rustc command for {} in cargo's output".format(package))


def with_out_dir(cmd, out):
    cmd = list(cmd)
    cmd[cmd.index("--out-dir") + 1] = out
    return cmd


def passes_of(output):
    """Seconds by pass name from `-Z time-passes` (the first line of each)."""
    got = {}
    for m in re.finditer(r"time:\s+([0-9.]+);.*\t(\S+)", output):
        got.setdefault(m.group(2), float(m.group(1)))
    return got


def items(label, cmd, scratch, top):
    """Mono items and IR lines of the lib in one codegen unit, and its
    largest functions (instances of one generic function summed)."""
    out = os.path.join(scratch, "ir_" + label)
    os.makedirs(out)
    keep = []
    skip = {"--out-dir", "--emit", "-C", "--error-format", "--json"}
    i = 1
    while i < len(cmd):
        if cmd[i] in skip:
            if cmd[i] == "-C" and not cmd[i + 1].startswith(("metadata", "extra-filename", "embed-bitcode")):
                keep += cmd[i:i + 2]
            i += 2
            continue
        keep.append(cmd[i])
        i += 1
    run = [cmd[0]] + keep + ["--out-dir", out, "--emit=llvm-ir", "-C", "codegen-units=1",
                             "-C", "symbol-mangling-version=legacy", "-Z", "unstable-options",
                             "-Z", "print-mono-items=yes"]
    r = subprocess.run(run, env=dict(os.environ, RUSTC_BOOTSTRAP="1"), stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, check=True)
    mono = r.stdout.decode().count("MONO_ITEM")
    ll = [f for f in os.listdir(out) if f.endswith(".ll")][0]
    lines = 0
    by_fn = collections.Counter()
    count = collections.Counter()
    name, n = None, 0
    with open(os.path.join(out, ll)) as f:
        for line in f:
            lines += 1
            if line.startswith("define"):
                name, n = re.search(r"@([^(]*)\(", line).group(1), 0
            if name is not None:
                n += 1
                if line.startswith("}"):
                    by_fn[name] += n
                    name = None
    names = list(by_fn)
    demangled = subprocess.run(["c++filt"], input="\n".join(names).encode(), stdout=subprocess.PIPE,
                               check=True).stdout.decode().split("\n")
    summed = collections.Counter()
    for raw, nice in zip(names, demangled):
        nice = re.sub(r"::h[0-9a-f]{16}$", "", nice.strip('"'))
        summed[nice] += by_fn[raw]
        count[nice] += 1
    print("{}: {} mono items, {} lines of LLVM IR in {} functions".format(label, mono, lines, len(by_fn)))
    B.table(["function (instances summed)", "instances", "IR lines"],
            [[k, count[k], v] for k, v in summed.most_common(top)])
    return summed


def instructions(cmd, scratch, label, front_end, cpus):
    """Giga-instructions of rustc running `cmd`, or its front end alone."""
    out = os.path.join(scratch, "cg_" + label + ("_front" if front_end else ""))
    B.fresh_dir(out)
    cmd = with_out_dir(cmd, out)
    if front_end:
        cmd = [("--emit=metadata" if a.startswith("--emit=") else a) for a in cmd]
    return B.instructions(cmd, cpus=cpus) / 1e9


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=11, help="runs of each crate (default 11)")
    ap.add_argument("--cpus", help="CPU list for taskset, e.g. 8,9")
    ap.add_argument("--crate", default=B.REPO, help="zel_derive directory (default: this repository)")
    ap.add_argument("--base", help="git revision to compile side by side, as 'base'")
    ap.add_argument("--baseline", help="a directory to compile side by side, as 'base'")
    ap.add_argument("--passes", action="store_true", help="add -Z time-passes and print the main passes")
    ap.add_argument("--items", type=int, metavar="N", help="print mono items, IR lines and the N largest functions")
    ap.add_argument("--instructions", action="store_true",
                    help="count rustc's instructions (valgrind), whole step and front end")
    ap.add_argument("--target-root", default=os.path.join(B.REPO, "target-bench-lib"))
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="zel-lib-") as scratch:
        variants = [("zel_derive", os.path.abspath(args.crate), "zel_derive")]
        if args.base:
            variants.append(("base", B.export_rev(args.base, os.path.join(scratch, "base")), "zel_derive"))
        elif args.baseline:
            variants.append(("base", os.path.abspath(args.baseline), "zel_derive"))
        variants.append(("floor", B.FLOOR, "zel_floor"))
        cmds = []
        for label, crate_dir, package in variants:
            B.note("building {} once for its rustc command".format(label))
            cmds.append((label, lib_command(label, crate_dir, package, args.target_root, scratch, args.cpus)))
        if args.items:
            for label, cmd in cmds:
                items(label, cmd, scratch, args.items)
        if args.instructions:
            rows = []
            for label, cmd in cmds:
                B.note("counting the instructions of {} (valgrind)".format(label))
                whole = instructions(cmd, scratch, label, False, args.cpus)
                front = instructions(cmd, scratch, label, True, args.cpus)
                rows.append([label, "%.3f" % whole, "%.3f" % front, "%.3f" % (whole - front)])
            print("rustc's instructions for the lib step (G; the linker not counted)")
            B.table(["crate", "whole step", "front end", "code generation"], rows)
        if not args.runs:
            return
        env = {"RUSTC_BOOTSTRAP": "1"} if args.passes else None
        results = {label: [] for label, _ in cmds}
        for i in range(args.runs):
            order = cmds[i % len(cmds):] + cmds[:i % len(cmds)]
            for label, cmd in order:
                out = os.path.join(scratch, "out_" + label)
                B.fresh_dir(out)
                run = with_out_dir(cmd, out) + (["-Z", "time-passes"] if args.passes else [])
                r = B.run(run, env=env, taskset=args.cpus)
                results[label].append((r, passes_of(r.output)))
                B.note("  run {}/{} {:<10} wall {:.3f}s cpu {:.3f}s".format(i + 1, args.runs, label, r.wall, r.cpu))

    med = lambda label, f: B.median([f(x) for x in results[label]])
    cores = B.cores(args.cpus)
    print("The lib step alone, {} runs each, {} cores (medians; ± is half the range)".format(args.runs, cores))
    rows = []
    fwall = med("floor", lambda x: x[0].wall)
    for label, _ in cmds:
        walls = [r.wall for r, _ in results[label]]
        cpus = [r.cpu for r, _ in results[label]]
        rows.append([label, "%.3f" % B.median(walls), "%.0f%%" % (100 * B.spread(walls)),
                     "%.3f" % B.median(cpus), "%.0f%%" % (100 * B.spread(cpus)),
                     "%+.3f" % (B.median(walls) - fwall)])
    B.table(["crate", "wall s", "± wall", "CPU s", "± CPU", "wall - floor s"], rows)
    if args.passes:
        B.table(["pass"] + [label for label, _ in cmds],
                [[p] + ["%.3f" % med(label, lambda x: x[1].get(p, 0.0)) for label, _ in cmds] for p in PASSES])
    line = "lib step: ours {:.3f}s".format(med("zel_derive", lambda x: x[0].wall))
    if "base" in results:
        ours, base = med("zel_derive", lambda x: x[0].wall), med("base", lambda x: x[0].wall)
        line += ", base {:.3f}s (ours - base {:+.3f}s, {:.2f}x)".format(base, ours - base, ours / base)
    print(line + ", floor {:.3f}s".format(fwall))


if __name__ == "__main__":
    main()
