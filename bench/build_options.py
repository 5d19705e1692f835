#!/usr/bin/env python3
"""The build choices that decide the clean build and the expansion times,
measured side by side: the C++ core's optimisation level, and one
translation unit (a unity build) or a few against one per source file.

Every variant is a copy of the crate (Cargo.toml, build.rs, src/, zel_traits/)
in a scratch directory; a unity variant's build.rs is patched to compile
generated files that #include the sources, split into PARTS groups compiled
in parallel. The optimisation level is set with CXXFLAGS, which build.rs
appends after its own -O2. For each variant, alternating, it measures:
  - a clean dev build as a user gets it (see clean_build.py), on all cores
    and under `taskset -c 0,1` (a 2-core machine);
  - the expansion pass of stress crates (see expansion.py): the 30,000-variant
    enum and the 500 f64 newtypes.

  python3 bench/build_options.py                     # the default set, 3 rounds
  python3 bench/build_options.py --variants split-O2,unity1-O1 --runs 5
"""

import argparse
import os
import shutil
import tempfile

import benchlib as B
import clean_build as CB
import expansion as E
import stress_crates as S

UNITY_PATCH = r'''
    // Benchmark variant: compile generated unity files instead.
    // "auto": as many parts as cargo's jobs, at most 4.
    let parts: usize = match env::var("ZEL_BENCH_UNITY_PARTS").unwrap_or_default().as_str() {
        "auto" => env::var("NUM_JOBS").ok().and_then(|n| n.parse().ok()).unwrap_or(1usize).min(4),
        n => n.parse().unwrap_or(1),
    }
    .max(1);
    {
        let mut sized: Vec<(u64, PathBuf)> = sources
            .iter()
            .map(|s| (fs::metadata(s).map(|m| m.len()).unwrap_or(0), s.clone()))
            .collect();
        sized.sort_by(|a, b| b.0.cmp(&a.0).then(a.1.cmp(&b.1)));
        let parts = parts.min(sized.len()).max(1);
        let mut groups: Vec<(u64, String)> = vec![(0, String::new()); parts];
        for (size, path) in sized {
            let g = groups.iter_mut().min_by_key(|g| g.0).unwrap();
            g.0 += size;
            g.1.push_str(&format!("#include \"{}\"\n", path.display()));
        }
        fs::create_dir_all(&out).unwrap();
        sources = groups
            .iter()
            .enumerate()
            .map(|(i, g)| {
                let p = out.join(format!("unity{}.cpp", i));
                fs::write(&p, &g.1).unwrap();
                p
            })
            .collect();
    }
'''


def make_copy(root, label, unity_parts):
    """A copy of the crate; with `unity_parts`, its build.rs compiles that
    many generated unity files."""
    dst = os.path.join(root, label)
    os.makedirs(dst)
    for name in ("Cargo.toml", "build.rs"):
        shutil.copy(os.path.join(B.REPO, name), dst)
    for name in ("src", "zel_traits"):
        shutil.copytree(os.path.join(B.REPO, name), os.path.join(dst, name),
                        ignore=shutil.ignore_patterns("target*"))
    if unity_parts:
        path = os.path.join(dst, "build.rs")
        text = open(path).read()
        anchor = 'sources.retain(|f| f.extension().map_or(false, |e| e == "cpp"));\n'
        if anchor not in text:
            raise SystemExit("build.rs changed: cannot find where to patch in the unity build")
        text = text.replace(anchor, anchor + UNITY_PATCH, 1)
        open(path, "w").write(text)
    return dst


def parse_variant(name):
    """split-O2, unity1-O1, unity4-O0, unityauto-O1 (as many parts as
    cargo's jobs, at most 4) ...; a suffix +rsN has the stress crates build
    the derive crate's Rust at opt-level N (a user's profile setting, shown
    to weigh the Rust side; it does not change the clean build here)."""
    name, _, rust = name.partition("+rs")
    kind, _, opt = name.partition("-")
    if opt not in ("O0", "O1", "O2", "O3", "Os"):
        raise SystemExit("bad variant {}: want split-O2, unity1-O1, unity4-O0 ...".format(name))
    if kind == "split":
        parts = 0
    elif kind == "unityauto":
        parts = "auto"
    elif kind.startswith("unity") and kind[5:].isdigit():
        parts = int(kind[5:])
    else:
        raise SystemExit("bad variant {}".format(name))
    return parts, "-" + opt, rust


DEFAULT = "split-O2,split-O1,split-O0,unity1-O1,unityauto-O1,unityauto-O2"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--variants", default=DEFAULT, help="comma-separated (default %(default)s)")
    ap.add_argument("--runs", type=int, default=3, help="rounds of each measurement (default 3)")
    ap.add_argument("--two-cores", default="0,1", help="CPU list that stands for a 2-core machine")
    ap.add_argument("--cases", default="enum30k,float", help="stress crates for the expansion pass")
    ap.add_argument("--no-expansion", action="store_true", help="clean builds only")
    ap.add_argument("--no-clean", action="store_true", help="expansion only")
    ap.add_argument("--target-root", default=os.path.join(B.REPO, "target-bench-opts"))
    args = ap.parse_args()

    names = [v for v in args.variants.split(",") if v]
    cases = [c for c in args.cases.split(",") if c]
    scratch = tempfile.mkdtemp(prefix="zel-opts-")
    try:
        variants = []
        for name in names:
            parts, opt, rust = parse_variant(name)
            d = make_copy(scratch, name, parts)
            env = {"CXXFLAGS": opt}
            if parts:
                env["ZEL_BENCH_UNITY_PARTS"] = str(parts)
            variants.append((name, d, env, rust))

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
    headers = ["variant", "wall s, %d cores" % B.cores(), "CPU s", "wall s, 2 cores", "x floor (all/2)"]
    headers += ["expand ms, " + c for c in cases]
    rows, summary = [], []
    for name in names + ["floor"]:
        row, words = [name], [name]
        if clean:
            (w, c), (w2, _) = clean["all"][name], clean["2"][name]
            fl, fl2 = clean["all"]["floor"][0], clean["2"]["floor"][0]
            row += ["%.2f" % w, "%.2f" % c, "%.2f" % w2, "%.1fx / %.1fx" % (w / fl, w2 / fl2)]
            words.append("{:.2f}s/{:.2f}s/{:.1f}s CPU".format(w, w2, c))
        else:
            row += ["-"] * 4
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
