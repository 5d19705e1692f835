#!/usr/bin/env python3
"""How fast the compiler checks `FromPrimitive` on an enumeration past the
`else if` chain's limit, in each form `from_i64` could take.

One enumeration of --variants variants (20,000 by default) with explicit,
implicit, negative, computed and cast discriminants. Every crate holds the
same type and, unless --from-only, the same `ToPrimitive` written out as
the derive writes it (one `match`); they differ only in the body of
`from_i64`:

  none          `None` alone: what the rest of the crate costs
  flat          `if n == E::V as i64 { return Some(E::V); }` per variant,
                then `None`: the form of the derive before this comparison
  table         one const array of (discriminant, variant) pairs, searched
                by a loop that returns the variant whose discriminant matches
  table-nodrop  the same with each variant in a `ManuallyDrop`, so that a
                type with `Drop` sees no variant dropped but the one returned
  chunks-N      `else if` chains of N variants, each in a function of its
                own nested in `from_i64`, whose last `else` calls the next
                (the derive's form since this comparison, with N = 64)
  assoc-match   the discriminants as associated consts of a local type,
                and one `match n` on them
  local-consts  the same consts as items of the function's body: fastest to
                write, but a variant named `n` would shadow the parameter
  index-match   a const table of discriminants searched in a loop, and a
                `match` on the index found
  literal-match `match n { -2000 => Some(E::V0), ... }`: needs the values,
                which a derive cannot know (`SOME_CONST + 1`); a reference
                point only
  ours          the conversions derived by zel_derive as it is now
  ours-before   the same, by the zel_derive in --before DIR (e.g. the tree
                of an earlier commit: `git archive REV | tar -x -C DIR`)

Each is a plain `cargo check` of that crate alone, its dependencies built,
run in turn (all forms once, then again) so that noise hits all alike.
Prints medians of wall and CPU time, and their ratios to `flat`.

  python3 bench/large_enum.py                  # every form but ours-before, 5 rounds
  python3 bench/large_enum.py --before DIR     # and ours-before
  python3 bench/large_enum.py --runs 3 --variants 5000 --forms flat,assoc-match
"""

import argparse
import os
import shutil
import tempfile

import benchlib as B
import stress_crates as S

FORMS = ["none", "flat", "table", "table-nodrop", "chunks-16", "chunks-64", "chunks-256", "chunks-4096", "assoc-match", "local-consts",
         "index-match", "literal-match", "ours", "ours-before"]
PRELUDE = "#![allow(dead_code)]\n\npub const BASE: i64 = 7;\n\n"


def discriminants(count):
    """(variant, written discriminant or None, its value) in declaration
    order. The written ones are even, distinct and spread over negative and
    positive values, as literals, expressions, casts and constants; every
    fifth variant is implicit, so odd, one above the one before it."""
    out = []
    for i in range(count):
        name = "V{}".format(i)
        kind = i % 5
        if kind == 0 and out:
            out.append((name, None, out[-1][2] + 1))
            continue
        # 7919 is prime, so i -> value is one-to-one for any count it does not divide.
        value = 2 * ((i * 7919) % count - count // 2)
        if kind in (0, 1):
            text = str(value)
        elif kind == 2:
            text = "({}) + BASE - BASE".format(value)
        elif kind == 3:
            text = "{}u32 as i64".format(value) if value >= 0 else "-({}i32 as i64)".format(-value)
        else:
            text = "BASE * 0 + ({})".format(value)
        out.append((name, text, value))
    return out


def enum_source(variants):
    body = "".join(
        "    {},\n".format(v) if d is None else "    {} = {},\n".format(v, d) for v, d, _ in variants
    )
    return "#[repr(i64)]\npub enum E {{\n{}}}\n".format(body)


def from_i64_body(form, variants):
    names = [v for v, _, _ in variants]
    if form == "none":
        return "        let _ = n;\n        ::core::option::Option::None\n"
    if form.startswith("chunks-"):
        return S.chain_parts("E", names, int(form[len("chunks-"):]))
    if form in ("table", "table-nodrop"):
        # (type of an entry, how a variant is put in, how it is taken out)
        held, put, take = ("E", "E::{}", "v") if form == "table" else (
            "::core::mem::ManuallyDrop<E>", "::core::mem::ManuallyDrop::new(E::{})",
            "::core::mem::ManuallyDrop::into_inner(v)")
        rows = "".join("            (E::{} as i64, {}),\n".format(v, put.format(v)) for v in names)
        return (
            "        const TABLE: [(i64, {h}); {c}] = [\n{r}        ];\n"
            "        for (d, v) in ::core::iter::IntoIterator::into_iter(TABLE) {{\n"
            "            if d == n {{\n                return ::core::option::Option::Some({t});\n            }}\n"
            "        }}\n"
            "        ::core::option::Option::None\n".format(h=held, c=len(names), r=rows, t=take)
        )
    if form == "flat":
        return "".join(
            "        if n == E::{v} as i64 {{\n            return ::core::option::Option::Some(E::{v});\n"
            "        }}\n".format(v=v) for v in names
        ) + "        ::core::option::Option::None\n"
    if form in ("assoc-match", "local-consts"):
        consts = "".join("            const {v}: i64 = E::{v} as i64;\n".format(v=v) for v in names)
        prefix = "D::" if form == "assoc-match" else ""
        arms = "".join(
            "            {p}{v} => ::core::option::Option::Some(E::{v}),\n".format(p=prefix, v=v) for v in names
        )
        if form == "assoc-match":
            head = "        struct D;\n        #[allow(non_upper_case_globals)]\n        impl D {{\n{}        }}\n".format(
                consts)
        else:
            head = "".join("        #[allow(non_upper_case_globals)]\n" + c[4:] for c in consts.splitlines(True))
        return head + "        match n {{\n{}            _ => ::core::option::Option::None,\n        }}\n".format(arms)
    if form == "index-match":
        table = "".join("            E::{} as i64,\n".format(v) for v in names)
        arms = "".join(
            "                {} => ::core::option::Option::Some(E::{}),\n".format(i, v) for i, v in enumerate(names)
        )
        return (
            "        const TABLE: [i64; {c}] = [\n{t}        ];\n"
            "        let mut i = 0;\n"
            "        while i < TABLE.len() {{\n"
            "            if TABLE[i] == n {{\n"
            "                return match i {{\n{a}                    _ => ::core::option::Option::None,\n"
            "                }};\n"
            "            }}\n"
            "            i += 1;\n"
            "        }}\n"
            "        ::core::option::Option::None\n".format(c=len(names), t=table, a=arms)
        )
    if form == "literal-match":
        arms = "".join(
            "            {} => ::core::option::Option::Some(E::{}),\n".format(value, v) for v, _, value in variants
        )
        return "        match n {{\n{}            _ => ::core::option::Option::None,\n        }}\n".format(arms)
    raise ValueError(form)


def crate_source(form, variants, to_primitive=True):
    item = enum_source(variants)
    if form.startswith("ours"):
        derives = "zel_derive::FromPrimitive, zel_derive::ToPrimitive" if to_primitive else "zel_derive::FromPrimitive"
        return PRELUDE + "#[derive({})]\n".format(derives) + item
    from_primitive = S.from_primitive_impl("E", from_i64_body(form, variants))
    # Wrapped as the derives wrap their impls.
    to_primitive = S.to_primitive_enum("E", [v for v, _, _ in variants]) if to_primitive else ""
    return PRELUDE + item + from_primitive + to_primitive


def write_crate(root, form, source, derive_dir=B.REPO):
    name = "large_enum_" + form.replace("-", "_")
    path = os.path.join(root, name)
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write(
            '[package]\nname = "{}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
            '[dependencies]\nzel_traits = {{ path = "{}" }}\nzel_derive = {{ path = "{}" }}\n\n[workspace]\n'.format(
                name, os.path.join(B.REPO, "zel_traits"), derive_dir)
        )
    with open(os.path.join(path, "src", "lib.rs"), "w") as f:
        f.write("// Generated by bench/large_enum.py ({}).\n".format(form))
        f.write(source)
    return path


def check(path, env):
    os.utime(os.path.join(path, "src", "lib.rs"))
    r = B.run(["cargo", "check", "--offline", "--quiet"], cwd=path, env=env)
    return r.wall, r.cpu


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--variants", type=int, default=20000, help="variants of the enumeration (default 20000)")
    ap.add_argument("--runs", type=int, default=5, help="checks of each form (default 5)")
    ap.add_argument("--forms", help="comma-separated, from: {} (default: all, ours-before with --before)".format(
        ", ".join(FORMS)))
    ap.add_argument("--keep", help="write the crates here and keep them")
    ap.add_argument("--before", help="the zel_derive tree that `ours-before` uses")
    ap.add_argument("--from-only", action="store_true",
                    help="without ToPrimitive, the same in every crate: `from_i64` makes more of the time")
    args = ap.parse_args()
    forms = args.forms.split(",") if args.forms else [f for f in FORMS if f != "ours-before" or args.before]
    for form in forms:
        if form not in FORMS:
            ap.error("unknown form " + form)

    root = args.keep or tempfile.mkdtemp(prefix="zel-large-enum-")
    env = {"CARGO_TARGET_DIR": os.path.join(B.REPO, "target-bench-large-enum"), "CARGO_INCREMENTAL": "0"}
    variants = discriminants(args.variants)
    assert len({v for _, _, v in variants}) == len(variants), "two variants share a discriminant"
    if "ours-before" in forms and not args.before:
        ap.error("ours-before needs --before DIR")
    paths = {
        form: write_crate(root, form, crate_source(form, variants, not args.from_only),
                          args.before if form == "ours-before" else B.REPO)
        for form in forms
    }
    try:
        for form in forms:
            B.note("building {} and its dependencies".format(form))
            check(paths[form], env)
        times = {form: [] for form in forms}
        cpu = {form: [] for form in forms}
        for r in range(args.runs):
            for form in forms:
                wall, used = check(paths[form], env)
                times[form].append(wall)
                cpu[form].append(used)
                B.note("round {}: {} {:.2f} s, CPU {:.2f} s".format(r + 1, form, wall, used))
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)

    base = "flat" if "flat" in forms else None
    rows = []
    for form in forms:
        row = [form]
        for series in (times, cpu):
            m = B.median(series[form])
            row += ["{:.2f}".format(m), "±{:.0%}".format(B.spread(series[form])),
                    "{:.2f}x".format(m / B.median(series[base])) if base else "-"]
        rows.append(row)
    print("`cargo check` of one enum of {:,} variants deriving {}, medians of {} (rustc: {})".format(
        args.variants, "FromPrimitive" if args.from_only else "both conversions", args.runs, B.run(["rustc", "--version"]).output.strip()))
    B.table(["form of from_i64", "wall s", "spread", "vs flat", "CPU s", "spread", "vs flat"], rows)
    print("figures: " + ", ".join("{} {:.2f} s (CPU {:.2f} s)".format(f, B.median(times[f]), B.median(cpu[f]))
                                  for f in forms))


if __name__ == "__main__":
    main()
