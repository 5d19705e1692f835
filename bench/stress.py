#!/usr/bin/env python3
"""Stress inputs for the expansion core: cost must grow linearly with size.

Generates, at 1/4, 1/2 and full size:
  - an enum of 100,000 variants (FromPrimitive and ToPrimitive),
  - a field type nested 100,000 and 10,000 parentheses deep (Zero),
  - a field type nested 100,000 angle brackets deep (Zero; a clear
    compile-error from the parser's depth limit),
  - a 1 MB doc comment (Zero),
  - a definition with 10,000 attributes (Zero),
runs each through the core with the file driver built from fuzz/ (on a
thread with a 1 MiB stack, so that recursion on depth would crash), and
prints a table of times with the growth from 1/4 to full size, which is about
4 when the cost is linear. Every input must expand or give a clear
compile-error; a crash, a lex error or a fault fails the run.

With --rustc it also builds each input through the real compiler, in a
scratch crate depending on this one, and reports the build time with the
derive minus the time without it. The compiler itself overflows its stack on
deeply nested types, so there the nesting is at most 2,000 deep.

Usage: bench/stress.py [--rustc] [--repeat N] [--build DIR] [--keep DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import benchlib as B

ROOT = B.REPO


def enum_source(n):
    body = ",\n".join("    V%d" % i for i in range(n))
    return "pub enum Many {\n%s\n}\n" % body


def nested_source(n):
    return "pub struct Deep(%su8%s);\n" % ("(" * n, ")" * n)


def angle_source(n):
    # Angle brackets are no groups: the parser bounds their depth and must
    # say so in its message.
    return "pub struct Generic(%su8%s);\n" % ("Vec<" * n, ">" * n)


def doc_source(n):
    # One `///` line of n bytes; its quotes and backslashes must be escaped.
    unit = 'lorem "ipsum" \\ dolor '
    text = (unit * (n // len(unit) + 1))[:n]
    return "/// %s\npub struct Documented(pub u8);\n" % text


def attrs_source(n, tool=True):
    kinds = ["#[allow(dead_code)]", "#[doc = \"a\"]", "#[cfg_attr(any(), allow(unused))]"]
    # The compiler expands each tool attribute one level deeper and stops at
    # its recursion limit (128) long before 10,000, so it gets none of them.
    if tool:
        kinds.append("#[rustfmt::skip]")
    attrs = "\n".join(kinds[i % len(kinds)] for i in range(n))
    return "%s\npub struct Attributed(pub u8);\n" % attrs


def attrs_for_rustc(n):
    return attrs_source(n, tool=False)


# name, generator, full size, derives, full size through the compiler
CASES = [
    ("enum variants", enum_source, 100000, ["FromPrimitive", "ToPrimitive"], 100000),
    ("nested groups", nested_source, 100000, ["Zero"], 2000),
    ("nested groups", nested_source, 10000, ["Zero"], None),
    ("nested generics", angle_source, 100000, ["Zero"], None),
    ("doc comment bytes", doc_source, 1000000, ["Zero"], 1000000),
    ("attributes", attrs_source, 10000, ["Zero"], 10000),
]
RUSTC_SOURCE = {attrs_source: attrs_for_rustc}


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def build_driver(build):
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        gen = ["-G", "Ninja"] if shutil.which("ninja") else []
        run(["cmake", "-S", ROOT, "-B", build, *gen, "-DZEL_FUZZ=ON", "-DCMAKE_BUILD_TYPE=Release"],
            stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build, "--target", "zel_expand_file", "-j", str(B.cores())],
        stdout=subprocess.DEVNULL)
    return os.path.join(build, "fuzz", "zel_expand_file")


def core_time(driver, path, derive, repeat):
    """(entries, lex seconds, expand seconds, outcome) from the driver."""
    proc = subprocess.run([driver, "--derive", str(B.derive_numbers()[derive]), "--repeat", str(repeat),
                           "--stack", "1024", path], capture_output=True, text=True)
    if proc.returncode != 0 or not proc.stdout.strip():
        raise SystemExit("FAILED: %s %s: driver exited %d\n%s%s" % (path, derive, proc.returncode,
                                                                  proc.stdout, proc.stderr))
    _, entries, lex_s, expand_s, outcome = proc.stdout.strip().split("\t", 4)
    word = outcome.split(" ", 1)[0]
    if word not in ("ok", "compile_error"):
        raise SystemExit("FAILED: %s %s: %s" % (path, derive, outcome))
    return int(entries), float(lex_s), float(expand_s), outcome


def scratch_crate(path):
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "zel_stress"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
                '[dependencies]\nzel_derive = { path = %r }\nzel_traits = { path = %r }\n\n[workspace]\n'
                % (ROOT, os.path.join(ROOT, "zel_traits")))


def rustc_time(crate, source, derives, target_dir):
    """Build seconds with the derive minus without, or (None, why) when a build fails."""
    env = dict(os.environ, CARGO_TARGET_DIR=target_dir)
    times = []
    for with_derive in (False, True):
        text = source
        if with_derive:
            line = "#[derive(%s)]\n" % ", ".join("zel_derive::" + d for d in derives)
            keyword = "pub enum" if "pub enum" in source else "pub struct"
            text = source.replace(keyword, line + keyword, 1)
        best = None
        # Quick builds are noisy: the fastest of three counts.
        for _ in range(3):
            with open(os.path.join(crate, "src", "lib.rs"), "w") as f:
                f.write("#![allow(dead_code)]\n" + text)
            start = time.monotonic()
            try:
                proc = subprocess.run(["cargo", "build", "--offline", "-q"], cwd=crate, env=env,
                                      capture_output=True, text=True, timeout=1800)
            except subprocess.TimeoutExpired:
                return None, ["timed out after 1800 s"]
            took = time.monotonic() - start
            if proc.returncode != 0:
                lines = [l for l in proc.stderr.splitlines() if l.strip()]
                why = next((l for l in lines if "error" in l or "overflow" in l), lines[-1] if lines else "(no output)")
                return None, [why]
            best = took if best is None else min(best, took)
            if took > 10:
                break
        times.append(best)
    return times[1] - times[0], None


def growth(times):
    return times[1] / times[4] if times[4] > 0 else float("inf")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rustc", action="store_true", help="also build each input through the compiler")
    ap.add_argument("--repeat", type=int, default=5, help="runs per input; the fastest counts")
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"), help="CMake build dir for the driver")
    ap.add_argument("--keep", help="write the generated inputs to this directory")
    args = ap.parse_args()

    driver = build_driver(args.build)
    work = args.keep or tempfile.mkdtemp(prefix="zel-stress-")
    os.makedirs(work, exist_ok=True)
    target_dir = os.environ.get("CARGO_TARGET_DIR", os.path.join(ROOT, "target-fuzz"))
    crate = os.path.join(target_dir, "stress-crate")
    if args.rustc:
        scratch_crate(crate)

    rows = []
    summary = []
    for name, gen, full, derives, _ in CASES:
        for derive in derives:
            expand, lex = {}, {}
            for frac in (4, 2, 1):
                size = full // frac
                path = os.path.join(work, "%s_%d.rs" % (name.replace(" ", "_"), size))
                if not os.path.exists(path):
                    with open(path, "w") as f:
                        f.write(gen(size))
                entries, lex_s, expand_s, outcome = core_time(driver, path, derive, args.repeat)
                expand[frac], lex[frac] = expand_s, lex_s
                rows.append((name, size, derive, "%d" % entries, "%.2f" % (lex_s * 1e3), "%.2f" % (expand_s * 1e3),
                             outcome[:60]))
            rows.append((name, full, derive, "", "x%.2f" % growth(lex), "x%.2f" % growth(expand),
                         "growth 1/4 -> full (linear: ~4)"))
            summary.append("%s %d %s %.1f ms (x%.1f)" % (name, full, derive, expand[1] * 1e3, growth(expand)))

    print("%-18s %9s %-14s %9s %10s %11s  %s" % ("input", "size", "derive", "entries", "lex ms", "expand ms", "outcome"))
    for name, size, derive, entries, lex_s, expand_s, outcome in rows:
        print("%-18s %9d %-14s %9s %10s %11s  %s" % (name, size, derive, entries, lex_s, expand_s, outcome))

    if args.rustc:
        print()
        print("through the compiler (build with the derive minus without):")
        for name, gen, _, derives, rustc_full in CASES:
            if rustc_full is None:
                continue
            deltas = {}
            for frac in (4, 2, 1):
                size = rustc_full // frac
                delta, err = rustc_time(crate, RUSTC_SOURCE.get(gen, gen)(size), derives, target_dir)
                deltas[frac] = delta
                shown = "%.2f s" % delta if err is None else "build failed: %s" % err[0][:100]
                print("  %-18s %9d %-28s %s" % (name, size, "+".join(derives), shown), flush=True)
            if deltas[1] is not None:
                summary.append("rustc %s %d %s %.2f s" % (name, rustc_full, "+".join(derives), deltas[1]))
            else:
                summary.append("rustc %s %d failed" % (name, rustc_full))

    print()
    print("stress: " + "; ".join(summary))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
