#!/usr/bin/env python3
"""What the check that a wide representation's discriminants fit in `i64`
costs `cargo check`: one enumeration of --variants variants (20,000 by
default) deriving both conversions, with `#[repr(u64)]` and without, built
by this tree's derives and by those of --base (a git revision, 93c7d05 by
default: one `const` per variant per derive), side by side.

The enumeration's discriminants come in three styles (--styles):

  implicit  none written: `V0, V1, ...`
  literal   every one an integer literal, spread and distinct
  computed  every one an expression (`(N) * 2`), every fifth variant
            without one, so following a computed one

Each crate is a plain `cargo check` of it alone, its dependencies built
(one target directory per tree), run in turn (every crate once, then again)
so that noise hits all alike. Wall time, and the largest resident set of
the process tree (rustc's, from wait4). The figure that matters is a
tree's repr / no repr ratio: what the check adds to the same enumeration.

  python3 bench/discriminant_check.py                 # 3 rounds, ~5 min
  python3 bench/discriminant_check.py --runs 5 --styles implicit,computed
  python3 bench/discriminant_check.py --base main --crate /tmp/head
"""

import argparse
import os
import shutil
import tempfile

import benchlib as B

STYLES = ["implicit", "literal", "computed"]


def discriminant(style, i, count):
    """The written discriminant of variant i, or None. Distinct values: the
    written ones even (7919 is prime, so i -> value is one-to-one for any
    count it does not divide), one without a discriminant odd, one above
    the one before it."""
    if style == "implicit" or (style == "computed" and i % 5 == 0 and i):
        return None
    half = (i * 7919) % count
    return str(2 * half) if style == "literal" else "({}) * 2".format(half)


def crate_source(style, count, repr_u64):
    body = "".join(
        "    V{},\n".format(i) if d is None else "    V{} = {},\n".format(i, d)
        for i, d in ((i, discriminant(style, i, count)) for i in range(count)))
    return ("#![allow(dead_code)]\n\n#[derive(zel_derive::FromPrimitive, zel_derive::ToPrimitive)]\n{}"
            "pub enum E {{\n{}}}\n".format("#[repr(u64)]\n" if repr_u64 else "", body))


def write_crate(root, name, source, derive_dir):
    path = os.path.join(root, name)
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "{}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
                '[dependencies]\nzel_traits = {{ path = "{}" }}\nzel_derive = {{ path = "{}" }}\n\n[workspace]\n'.format(
                    name, os.path.join(derive_dir, "zel_traits"), derive_dir))
    with open(os.path.join(path, "src", "lib.rs"), "w") as f:
        f.write(source)
    return path


def check(path, target):
    os.utime(os.path.join(path, "src", "lib.rs"))
    r = B.run(["cargo", "check", "--offline", "--quiet"], cwd=path,
              env={"CARGO_TARGET_DIR": target, "CARGO_INCREMENTAL": "0"})
    return r.wall, r.max_rss_mib


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--variants", type=int, default=20000, help="variants of the enumeration (default 20000)")
    ap.add_argument("--runs", type=int, default=3, help="checks of each crate (default 3)")
    ap.add_argument("--styles", default=",".join(STYLES), help="comma-separated, from: " + ", ".join(STYLES))
    ap.add_argument("--base", default="93c7d05", help="the git revision to compare with (default 93c7d05)")
    ap.add_argument("--crate", help="this tree's export to build (default: an export of HEAD)")
    ap.add_argument("--keep", help="write the crates and exports here and keep them")
    args = ap.parse_args()
    styles = args.styles.split(",")
    for s in styles:
        if s not in STYLES:
            ap.error("unknown style " + s)

    root = args.keep or tempfile.mkdtemp(prefix="zel-discriminant-check-")
    trees = {"base": B.export_rev(args.base, os.path.join(root, "base")),
             "ours": args.crate or B.export_rev("HEAD", os.path.join(root, "ours"))}
    targets = {t: os.path.join(B.REPO, "target-bench-discr", t) for t in trees}
    crates = {}
    for tree, derive_dir in trees.items():
        for style in styles:
            for repr_u64 in (False, True):
                name = "discr_{}_{}_{}".format(tree, style, "u64" if repr_u64 else "plain")
                crates[tree, style, repr_u64] = write_crate(
                    root, name, crate_source(style, args.variants, repr_u64), derive_dir)
    wall = {k: [] for k in crates}
    rss = {k: [] for k in crates}
    try:
        for k, path in crates.items():
            B.note("building {} and its dependencies".format(os.path.basename(path)))
            check(path, targets[k[0]])
        for r in range(args.runs):
            for k, path in crates.items():
                w, m = check(path, targets[k[0]])
                wall[k].append(w)
                rss[k].append(m)
                B.note("round {}: {} {:.2f} s, {:.0f} MiB".format(r + 1, os.path.basename(path), w, m))
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)

    print("`cargo check` of one enum of {:,} variants deriving both conversions, medians of {} (rustc: {})".format(
        args.variants, args.runs, B.run(["rustc", "--version"]).output.strip()))
    rows = []
    figures = []
    for style in styles:
        for tree in ("base", "ours"):
            plain, wide = (tree, style, False), (tree, style, True)
            t0, t1 = B.median(wall[plain]), B.median(wall[wide])
            m0, m1 = B.median(rss[plain]), B.median(rss[wide])
            label = args.base if tree == "base" else "this tree"
            rows.append([style, label, "{:.2f}".format(t0), "{:.2f}".format(t1), "{:.2f}x".format(t1 / t0),
                         "{:.0f}".format(m0), "{:.0f}".format(m1), "{:.2f}x".format(m1 / m0)])
            figures.append("{} {} {:.2f}x time {:.2f}x RSS".format(style, label, t1 / t0, m1 / m0))
    B.table(["discriminants", "tree", "no repr s", "repr(u64) s", "time", "no repr MiB", "repr(u64) MiB",
             "RSS"], rows)
    print("figures: " + ", ".join(figures))


if __name__ == "__main__":
    main()
