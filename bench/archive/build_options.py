#!/usr/bin/env python3
"""The build choices that decide the clean build and the expansion times,
measured side by side: the number of unity files build.rs compiles the C++
core as, and its optimisation level.

Every variant is a copy of the crate (Cargo.toml, build.rs, src/, zel_traits/)
in a scratch directory whose build.rs is patched: `unitsN` compiles N unity
files whatever cargo's job count, `unitsauto` keeps build.rs's own choice
(as many as cargo's jobs, up to its limit), and `-Ok` replaces its -Og.
For each variant, alternating, it measures:
  - a clean dev build as a user gets it (see clean_build.py), on all cores
    and under `taskset -c 0,1` (a 2-core machine);
  - the expansion pass of stress crates (see expansion.py): the 30,000-variant
    enum and the 500 f64 newtypes.

  python3 bench/build_options.py                     # the default set, 3 rounds
  python3 bench/build_options.py --variants units1-O1,units2-O1,units4-O1 --runs 5 --no-expansion
  python3 bench/build_options.py --variants unitsauto-O1 --base main --no-clean --runs 7
"""

import argparse
import os
import shutil
import tempfile

import benchlib as B
import clean_build as CB
import expansion as E
import stress_crates as S

# What the patches replace in build.rs.
UNITS_LINE = "jobs.min(MAX_UNITS)"
OPT_FLAG = '"-Og"'


def make_copy(root, label, units, opt):
    """A copy of the crate whose build.rs compiles `units` unity files
    ("auto": its own choice) at optimisation level `opt`."""
    dst = os.path.join(root, label)
    os.makedirs(dst)
    for name in ("Cargo.toml", "build.rs"):
        shutil.copy(os.path.join(B.REPO, name), dst)
    for name in ("src", "zel_traits"):
        shutil.copytree(os.path.join(B.REPO, name), os.path.join(dst, name),
                        ignore=shutil.ignore_patterns("target*"))
    path = os.path.join(dst, "build.rs")
    text = open(path).read()
    for anchor in (UNITS_LINE, OPT_FLAG):
        if text.count(anchor) != 1:
            raise SystemExit("build.rs changed: cannot find {} to patch".format(anchor))
    if units != "auto":
        text = text.replace(UNITS_LINE, "{}usize".format(units))
    text = text.replace(OPT_FLAG, '"{}"'.format(opt))
    open(path, "w").write(text)
    return dst


def parse_variant(name):
    """units4-O1, units1-O0, unitsauto-O1 ...; a suffix +rsN has the stress
    crates build the derive crate's Rust at opt-level N (a user's profile
    setting, shown to weigh the Rust side; it does not change the clean
    build here)."""
    name, _, rust = name.partition("+rs")
    kind, _, opt = name.partition("-")
    units = kind[len("units"):]
    if not kind.startswith("units") or not (units == "auto" or units.isdigit()) or opt not in (
            "O0", "Og", "O1", "O2", "O3", "Os"):
        raise SystemExit("bad variant {}: want units4-O1, units1-O0, unitsauto-O2 ...".format(name))
    return units, "-" + opt, rust


DEFAULT = "units1-Og,units2-Og,units3-Og,units4-Og,units6-Og,units8-Og"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--variants", default=DEFAULT, help="comma-separated (default %(default)s)")
    ap.add_argument("--runs", type=int, default=3, help="rounds of each measurement (default 3)")
    ap.add_argument("--two-cores", default="0,1", help="CPU list that stands for a 2-core machine")
    ap.add_argument("--cases", default="enum30k,float", help="stress crates for the expansion pass")
    ap.add_argument("--no-expansion", action="store_true", help="clean builds only")
    ap.add_argument("--no-clean", action="store_true", help="expansion only")
    ap.add_argument("--base", help="git revision to measure side by side as it is, as 'base'")
    ap.add_argument("--target-root", default=os.path.join(B.REPO, "target-bench-opts"))
    args = ap.parse_args()

    names = [v for v in args.variants.split(",") if v]
    cases = [c for c in args.cases.split(",") if c]
    scratch = tempfile.mkdtemp(prefix="zel-opts-")
    try:
        variants = []
        for name in names:
            units, opt, rust = parse_variant(name)
            variants.append((name, make_copy(scratch, name, units, opt), {}, rust))
        if args.base:
            names.append("base")
            variants.append(("base", B.export_rev(args.base, os.path.join(scratch, "base")), {}, ""))

        clean = {}
        for cpus, tag in (() if args.no_clean else ((None, "all"), (args.two_cores, "2"))):
            B.note("clean builds on {} cores".format(B.cores() if cpus is None else len(cpus.split(","))))
            res = CB.measure([(n, d, "zel_derive", env) for n, d, env, _ in variants] +
                             [("floor", B.FLOOR, "zel_floor", {})],
                             args.runs, cpus, os.path.join(args.target_root, "clean"), scratch)
            clean[tag] = {k: (B.median([r.wall for r in v]), B.median([r.cpu for r in v])) for k, v in res.items()}

        expand = {}
        if not args.no_expansion:
            expand = measure_expansion(variants, cases, args, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print("Clean dev build (medians of {} runs) and expansion pass of ours (medians of {} builds)".format(
        args.runs, args.runs))
    headers = ["variant", "wall s, %d cores" % B.cores(), "CPU s", "wall s, 2 cores", "CPU s, 2 cores",
               "x floor (all/2)"]
    headers += ["expand ms, " + c for c in cases]
    rows, summary = [], []
    for name in names + ["floor"]:
        row, words = [name], [name]
        if clean:
            (w, c), (w2, c2) = clean["all"][name], clean["2"][name]
            fl, fl2 = clean["all"]["floor"][0], clean["2"]["floor"][0]
            row += ["%.2f" % w, "%.2f" % c, "%.2f" % w2, "%.2f" % c2, "%.1fx / %.1fx" % (w / fl, w2 / fl2)]
            words.append("{:.2f}s/{:.2f}s/{:.1f}s CPU".format(w, w2, c))
        else:
            row += ["-"] * 5
        if expand:
            row += ["%.0f" % (1000 * expand[name][c]) for c in cases]
            words += ["{} {:.0f}ms".format(c, 1000 * expand[name][c]) for c in cases]
        else:
            row += ["-"] * len(cases)
        rows.append(row)
        summary.append(" ".join(words))
    B.table(headers, rows)
    head = "build options"
    if clean:
        fastest = min((clean["all"][n][0], n) for n in names)
        best = min((clean["2"][n][0], n) for n in names)
        head += " (clean wall all cores/2 cores/CPU): fastest on {} cores {} {:.2f}s, on 2 cores {} {:.2f}s".format(
            B.cores(), fastest[1], fastest[0], best[1], best[0])
    print(head + "; " + "; ".join(summary))


def measure_expansion(variants, cases, args, scratch):
    """expand_crate of the `ours` stress crates built against each variant,
    plus the floor's, alternating."""
    env_base = {"RUSTC_BOOTSTRAP": "1", "CARGO_INCREMENTAL": "0", "CARGO_TERM_COLOR": "never"}
    crates = {}
    sources = {c: S.CASES[c][2]() for c in cases}
    for name, d, env, rust in variants:
        root = os.path.join(scratch, "stress-" + name)
        e = dict(env_base, CARGO_TARGET_DIR=os.path.join(args.target_root, "exp-" + name), **env)
        paths = {c: E.write_crate(root, c, "ours", sources[c]["ours"], d) for c in cases}
        if rust:
            for p in paths.values():
                with open(os.path.join(p, "Cargo.toml"), "a") as f:
                    f.write("\n[profile.dev.package.zel_derive]\nopt-level = {}\n".format(rust))
        crates[name] = (e, paths)
    root = os.path.join(scratch, "stress-floor")
    crates["floor"] = (dict(env_base, CARGO_TARGET_DIR=os.path.join(args.target_root, "exp-floor")),
                       {c: E.write_crate(root, c, "floor", sources[c]["floor"], B.FLOOR) for c in cases})
    B.note("building the derive crate of each variant")
    for name, (e, paths) in crates.items():
        B.run(["cargo", "check", "--offline"], cwd=paths[cases[0]], env=e)
    names = list(crates)
    res = {n: {c: [] for c in cases} for n in names}
    for i in range(args.runs):
        for c in cases:
            for n in names[i % len(names):] + names[: i % len(names)]:
                e, paths = crates[n]
                m = E.expand_times(paths[c], e, None)
                res[n][c].append(m["expand"])
                B.note("  expand {}/{} {:<10} {:<8} {:7.1f} ms".format(i + 1, args.runs, n, c, 1000 * m["expand"]))
    return {n: {c: B.median(v) for c, v in per.items()} for n, per in res.items()}


if __name__ == "__main__":
    main()
