#!/usr/bin/env python3
"""Compile time of build.rs, as cargo compiles a dependency's build script
(opt-level 0, no debug info, not incremental), against a minimal script that
only runs a command. Versions of build.rs from git revisions can be put side
by side with the working tree's; the builds alternate.

  python3 bench/build_script.py                    # working tree vs minimal
  python3 bench/build_script.py --revs HEAD~1 --runs 15
  python3 bench/build_script.py --files /tmp/variant.rs --revs main
  python3 bench/build_script.py --revs main --instructions

With --instructions, also the compiler's instruction count for each script
(valgrind, once each; the machine's load does not move it), of the whole
compile and of the front end alone (`--emit=metadata`: parsing, type and
borrow checking, without code generation and linking).
"""

import argparse
import os
import subprocess
import tempfile

import benchlib as B

MINIMAL = """use std::process::Command;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let status = Command::new("c++").arg("--version").status();
    if !status.map_or(false, |s| s.success()) {
        std::process::exit(1);
    }
}
"""


def compile_cmd(source, out_dir):
    # The command cargo runs for a dependency's build script.
    return [
        "rustc", "--crate-name", "build_script_build", "--edition=2021", source,
        "--crate-type", "bin", "--emit=dep-info,link", "-C", "embed-bitcode=no",
        "--out-dir", out_dir,
    ]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=11, help="compiles of each script (default 11)")
    ap.add_argument("--revs", default="", help="comma-separated git revisions whose build.rs to add")
    ap.add_argument("--files", default="", help="comma-separated build scripts to add, by path")
    ap.add_argument("--cpus", help="CPU list for taskset")
    ap.add_argument("--instructions", action="store_true", help="count the compiler's instructions too (valgrind)")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="zel-buildrs-") as scratch:
        scripts = [("working tree", os.path.join(B.REPO, "build.rs"))]
        for rev in filter(None, args.revs.split(",")):
            path = os.path.join(scratch, rev.replace("/", "_") + ".rs")
            with open(path, "wb") as f:
                f.write(subprocess.check_output(["git", "-C", B.REPO, "show", rev + ":build.rs"]))
            scripts.append((rev, path))
        for path in filter(None, args.files.split(",")):
            scripts.append((os.path.basename(path), path))
        minimal = os.path.join(scratch, "minimal.rs")
        with open(minimal, "w") as f:
            f.write(MINIMAL)
        scripts.append(("minimal", minimal))

        times = {label: [] for label, _ in scripts}
        lines = {label: len(open(path).read().splitlines()) for label, path in scripts}
        for i in range(args.runs):
            order = scripts[i % len(scripts):] + scripts[: i % len(scripts)]
            for label, path in order:
                out = os.path.join(scratch, "out")
                B.fresh_dir(out)
                times[label].append(B.run(compile_cmd(path, out), taskset=args.cpus))
            B.note("  round {}/{}".format(i + 1, args.runs))
        counts = {}
        if args.instructions:
            for label, path in scripts:
                out = os.path.join(scratch, "out")
                B.fresh_dir(out)
                whole = B.instructions(compile_cmd(path, out), cpus=args.cpus)
                B.fresh_dir(out)
                front = B.instructions(["--emit=metadata" if w.startswith("--emit=") else w
                                        for w in compile_cmd(path, out)], cpus=args.cpus)
                counts[label] = (whole, front)

    base = B.median([r.wall for r in times["minimal"]])
    print("build.rs compile, {} runs each (medians; ± is half the range)".format(args.runs))
    B.table(
        ["script", "lines", "wall s", "± wall", "CPU s", "wall / minimal"]
        + (["G instr.", "front end G"] if counts else []),
        [
            [label, lines[label], "%.3f" % B.median([r.wall for r in times[label]]),
             "%.0f%%" % (100 * B.spread([r.wall for r in times[label]])),
             "%.3f" % B.median([r.cpu for r in times[label]]),
             "%.2fx" % (B.median([r.wall for r in times[label]]) / base)]
            + (["%.3f" % (counts[label][0] / 1e9), "%.3f" % (counts[label][1] / 1e9)] if counts else [])
            for label, path in scripts
        ],
    )
    ours = B.median([r.wall for r in times["working tree"]])
    print("build.rs compile: {:.3f}s vs minimal {:.3f}s = {:.2f}x".format(ours, base, ours / base))


if __name__ == "__main__":
    main()
