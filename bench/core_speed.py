#!/usr/bin/env python3
"""The C++ core alone, this tree against a git revision, side by side.

Each tree's core (`cpp/**/*.cpp`) is compiled, with the flags of that tree's
build.rs (GNU style), together with the driver `core_speed.cpp` into one
executable per tree. The driver calls only the C entry point
`zel_derive_expand`, so any revision with the same C ABI and derive
numbering can be the base (both are checked before anything is built). The
executables run alternately, pinned to one CPU, R rounds; per case, the
median and the least time per iteration, and ours/base.

No rustc, no Rust side: the input is flattened here, as host.rs would hand
it over, and the delivered tokens are only counted. Caches are hot: every
case runs once untimed, then N times.

The driver's input file (little-endian u32 unless said otherwise):
  "ZELCORE1"                               8 bytes
  per case:
    name_len, name                         UTF-8
    iterations
    derive_count, derive numbers           in ZEL_DERIVES order
    entry_count, entries                   12 bytes each: kind u8, flag u8,
                                           two zero bytes, text_off, text_len
    text_len, text                         the blob the entries point into
"""

import argparse
import os
import re
import shlex
import struct
import tempfile
from concurrent.futures import ThreadPoolExecutor

import benchlib as B
import stress_crates as S

DRIVER = os.path.join(B.BENCH, "core_speed.cpp")

# wire.h's numbers (held by bridge.h in older trees; the ABI check below
# compares those headers between the two trees).
IN_IDENT, IN_PUNCT, IN_LITERAL, IN_OPEN, IN_CLOSE = range(5)
SPACING_ALONE, SPACING_JOINT = 0, 1
DELIMS = {"(": 0, "{": 1, "[": 2}
CLOSERS = {")": "(", "}": "{", "]": "["}
PUNCT_CHARS = "=<>!~+-*/%^&|@.,;:#$?'"

BOTH = ["FromPrimitive", "ToPrimitive"]

# name -> (definition, derives, iterations per round): one type of each of
# the stress crates, as `bare` writes it, without the derive attribute, which
# the compiler leaves out of a derive's input.
CASES = {
    "ops": (lambda: S.newtypes(1, "i64", ["ZelOps"]), ["ZelOps"], 30000),
    "enums": (lambda: S.enums(1, 50, True, BOTH), BOTH, 3000),
    "float": (lambda: S.newtypes(1, "f64", S.ALL_NEWTYPE), S.ALL_NEWTYPE, 2000),
    "enum1k": (lambda: S.enums(1, 1000, False, BOTH), BOTH, 150),
    "enum10k": (lambda: S.enums(1, 10000, False, BOTH), BOTH, 12),
    "enum30k": (lambda: S.enums(1, 30000, False, BOTH), BOTH, 3),
}


def flatten(source):
    """Entries and text blob of `source`, in the shapes the cases use: idents,
    integer literals, one-character puncts (joint when a punct follows at
    once, as the compiler's lexer marks them) and groups."""
    entries, text, opens = [], bytearray(), []
    i = 0
    while i < len(source):
        c = source[i]
        if c.isspace():
            i += 1
            continue
        j = i + 1
        if c.isalpha() or c == "_" or c.isdigit():
            while j < len(source) and (source[j].isalnum() or source[j] == "_"):
                j += 1
            kind, flag = (IN_LITERAL if c.isdigit() else IN_IDENT), 0
        elif c in DELIMS:
            opens.append(c)
            kind, flag = IN_OPEN, DELIMS[c]
        elif c in CLOSERS:
            if not opens or opens.pop() != CLOSERS[c]:
                raise SystemExit("unbalanced case source at {}".format(i))
            kind, flag = IN_CLOSE, DELIMS[CLOSERS[c]]
        elif c in PUNCT_CHARS:
            joint = j < len(source) and source[j] in PUNCT_CHARS
            kind, flag = IN_PUNCT, SPACING_JOINT if joint else SPACING_ALONE
        else:
            raise SystemExit("unexpected {!r} in a case source".format(c))
        word = source[i:j].encode() if kind not in (IN_OPEN, IN_CLOSE) else b""
        entries.append((kind, flag, len(text), len(word)))
        text += word
        i = j
    if opens:
        raise SystemExit("unclosed group in a case source")
    return entries, bytes(text)


def iterations(name, scale):
    return max(1, round(CASES[name][2] * scale))


def input_file(path, cases, numbers, scale):
    out = bytearray(b"ZELCORE1")
    u32 = lambda n: struct.pack("<I", n)
    for name in cases:
        variants, derives, _ = CASES[name]
        entries, text = flatten(variants()["bare"])
        name_bytes = name.encode()
        out += u32(len(name_bytes)) + name_bytes + u32(iterations(name, scale))
        out += u32(len(derives)) + b"".join(u32(numbers[d]) for d in derives)
        out += u32(len(entries)) + b"".join(struct.pack("<BBHII", k, f, 0, o, n) for k, f, o, n in entries)
        out += u32(len(text)) + text
    with open(path, "wb") as f:
        f.write(out)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def abi(tree):
    """The derive numbering and the two structs of a tree's bridge.h, comments
    and spacing dropped, to compare between trees."""
    code = re.sub(r"/\*.*?\*/|//[^\n]*", "", read(B.bridge_header(tree)), flags=re.S)
    structs = re.findall(r"typedef struct \w+ \{.*?\} \w+;", code, re.S)
    return B.derive_names(tree), [" ".join(s.split()) for s in structs]


def compile_tree(cxx, tree, flags, out_dir, pool):
    """Starts compiling every .cpp of the tree's core and the driver, one
    object each; returns the objects and the jobs."""
    sources = [os.path.join(d, f) for d, _, files in os.walk(B.core_dir(tree)) for f in files
               if f.endswith(".cpp")] + [DRIVER]
    os.makedirs(out_dir)
    include = ["-I", B.core_dir(tree)]
    objects, jobs = [], []
    for i, src in enumerate(sorted(sources)):
        obj = os.path.join(out_dir, "{}-{}.o".format(i, os.path.basename(src)[:-4]))
        objects.append(obj)
        jobs.append(pool.submit(B.run, cxx + flags + include + ["-c", src, "-o", obj]))
    return objects, jobs


def run_driver(exe, input_path, cpu):
    """{case: (mean ns per iteration, ns of the fastest, tokens per iteration)}
    of one run."""
    out = B.run([exe, input_path], taskset=cpu).output
    result = {}
    for line in out.splitlines():
        name, iterations, ns, best, tokens, _ = line.split()
        result[name] = (int(ns) / int(iterations), int(best), int(tokens))
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--base", required=True, help="git revision to compare against (e.g. ac119a4)")
    ap.add_argument("--rounds", type=int, default=9, help="runs of each executable, alternating (default 9)")
    ap.add_argument("--cpu", default="2", help="CPU to pin the runs to with taskset (default 2)")
    ap.add_argument("--cases", default=",".join(CASES), help="comma-separated, of: " + ", ".join(CASES))
    ap.add_argument("--scale", type=float, default=1.0, help="multiplies every case's iterations (default 1)")
    ap.add_argument("--cxx", default=os.environ.get("CXX", "c++"), help="compiler (default $CXX or c++)")
    ap.add_argument("--cxxflags", help="replaces the -O flag of both build.rs, e.g. '-O2 -g'")
    args = ap.parse_args()
    cases = args.cases.split(",")
    for name in cases:
        if name not in CASES:
            raise SystemExit("unknown case {!r}; the cases: {}".format(name, ", ".join(CASES)))

    with tempfile.TemporaryDirectory(prefix="core-speed-") as scratch:
        B.note("exporting {}".format(args.base))
        trees = {"ours": B.REPO, "base": B.export_rev(args.base, os.path.join(scratch, "base-tree"))}
        (derives, structs), base_abi = abi(trees["ours"]), abi(trees["base"])
        if (derives, structs) != base_abi:
            raise SystemExit("{}'s C ABI (derive numbers or structs in bridge.h) differs from this tree's".format(
                args.base))
        numbers = B.derive_numbers()
        input_path = os.path.join(scratch, "input.bin")
        input_file(input_path, cases, numbers, args.scale)

        cxx = shlex.split(args.cxx)
        exes, flags = {}, {}
        with ThreadPoolExecutor(max_workers=B.cores()) as pool:
            for label, tree in trees.items():
                flags[label] = B.core_flags(tree, args.cxxflags)
                B.note("building {}: {} {}".format(label, " ".join(cxx), " ".join(flags[label])))
            started = {label: compile_tree(cxx, tree, flags[label], os.path.join(scratch, label), pool)
                       for label, tree in trees.items()}
            for label, (objects, jobs) in started.items():
                for job in jobs:
                    job.result()
                exes[label] = os.path.join(scratch, label, "core_speed")
                B.run(cxx + flags[label] + objects + ["-o", exes[label]])
                B.note("  {}: {} sources of the core".format(label, len(objects) - 1))

        runs = {label: [] for label in exes}
        for r in range(args.rounds):
            # Who goes first alternates, so that a drift in the machine's
            # speed falls on both.
            order = ["ours", "base"] if r % 2 == 0 else ["base", "ours"]
            for label in order:
                runs[label].append(run_driver(exes[label], input_path, args.cpu))
            B.note("round {}/{}: {}".format(r + 1, args.rounds, "  ".join(
                "{} {:.3g} ms".format(name, runs["ours"][-1][name][0] / 1e6) for name in cases)))

    rows, ratios = [], []
    for name in cases:
        stat = {}
        for label in ("ours", "base"):
            times = [run[name][0] for run in runs[label]]
            best = min(run[name][1] for run in runs[label])
            stat[label] = (B.median(times), best, runs[label][0][name][2], B.spread(times))
        ours, base = stat["ours"], stat["base"]
        ratio = ours[0] / base[0]
        ratios.append((name, ratio, ours[1] / base[1]))
        rows.append([name, iterations(name, args.scale), ours[2], base[2],
                     "%.1f" % (ours[0] / 1e3), "%.0f%%" % (100 * ours[3]), "%.1f" % (ours[1] / 1e3),
                     "%.1f" % (base[0] / 1e3), "%.0f%%" % (100 * base[3]), "%.1f" % (base[1] / 1e3),
                     "%.1f" % (ours[0] / ours[2]), "%.1f" % (base[0] / base[2]),
                     "%.3fx" % ratio, "%.3fx" % ratios[-1][2]])
    print("C++ core, this tree (ours: {}) against {} (base: {}); {} rounds on CPU {}; µs per iteration "
          "(every derive of the case once): med of the rounds' means, ± half their range, min the fastest "
          "single iteration".format(" ".join(flags["ours"]), args.base, " ".join(flags["base"]),
                                                   args.rounds, args.cpu))
    B.table(["case", "iters", "tokens ours", "tokens base", "ours med µs", "±", "ours min µs", "base med µs",
             "±", "base min µs", "ours ns/tok", "base ns/tok", "ours/base med", "ours/base min"], rows)
    print("core_speed ours/base vs {}: ".format(args.base)
          + ", ".join("{} {:.3f}x (min {:.3f}x)".format(*r) for r in ratios))


if __name__ == "__main__":
    main()
