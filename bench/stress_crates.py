#!/usr/bin/env python3
"""The stress crates of the expansion benchmark, as Rust source text.

Each case comes in four variants with the same type definitions:
  ours   the derives of zel_derive
  floor  the same derive attributes, served by the floor crate (empty output)
  hand   no derives; their output written out by hand (the text below mirrors
         the templates in cpp/arith, cpp/convert, cpp/float and expand's
         `const _` block; Float's methods come from cpp/float/methods.h)
  bare   no derives and no impls: the types alone

Two checks that `hand` is what the derives write:
  python3 bench/stress_crates.py --check build/tools/zel-expand
      the derives' part of `hand`, token for token, against zel-expand's
      expansion of `ours` (the same core, no compiler): about 10 s
  python3 bench/expansion.py --verify
      rustc's `-Z unpretty=expanded` of `hand` against that of `ours`,
      all whitespace ignored: about 20 s
"""

import argparse
import functools
import os
import re
import subprocess
import sys
import tempfile

import benchlib as B

PATH = "_zel_traits"

# expand's block around every impl that names the trait library.
WRAP = (
    "#[allow(non_upper_case_globals, unused_qualifications)]\n"
    "const _: () = {\n"
    "    #[allow(clippy::useless_attribute)]\n"
    "    #[allow(rust_2018_idioms)]\n"
    "    extern crate zel_traits as _zel_traits;\n"
    "{}"
    "};\n"
)

PRIMITIVES = ["i64", "u64", "isize", "i8", "i16", "i32", "i128",
              "usize", "u8", "u16", "u32", "u128", "f32", "f64"]

# Above this many variants FromPrimitive cuts its `else if` chain (the
# compiler's recursion limit on long chains) into chains of CHAIN_PART, each
# in a function nested in `from_i64`.
MAX_ELSE_CHAIN = 4096
CHAIN_PART = 64


def wrap(impl):
    return WRAP.replace("{}", impl)


def zel_ops(name, inner):
    out = []
    for trait in ["Add", "Sub", "Mul", "Div", "Rem"]:
        method = trait.lower()
        out.append(
            "impl ::core::ops::{t} for {n} {{\n    type Output = Self;\n    #[inline]\n"
            "    fn {m}(self, other: Self) -> Self {{\n"
            "        {n}(<{i} as ::core::ops::{t}>::{m}(self.0, other.0))\n    }}\n}}\n".format(
                t=trait, m=method, n=name, i=inner)
        )
    return "".join(out)


def from_primitive_newtype(name, inner):
    methods = "".join(
        "    #[inline]\n    fn from_{t}(n: {t}) -> ::core::option::Option<Self> {{\n"
        "        <{i} as {p}::FromPrimitive>::from_{t}(n).map({n})\n    }}\n".format(t=t, i=inner, p=PATH, n=name)
        for t in PRIMITIVES
    )
    return wrap("impl {p}::FromPrimitive for {n} {{\n{m}}}\n".format(p=PATH, n=name, m=methods))


def to_primitive_newtype(name, inner):
    methods = "".join(
        "    #[inline]\n    fn to_{t}(&self) -> ::core::option::Option<{t}> {{\n"
        "        <{i} as {p}::ToPrimitive>::to_{t}(&self.0)\n    }}\n".format(t=t, i=inner, p=PATH)
        for t in PRIMITIVES
    )
    return wrap("impl {p}::ToPrimitive for {n} {{\n{m}}}\n".format(p=PATH, n=name, m=methods))


def zel_cast(name, inner):
    return wrap(
        "impl {p}::ZelCast for {n} {{\n    #[inline]\n"
        "    fn from<T: {p}::ToPrimitive>(n: T) -> ::core::option::Option<Self> {{\n"
        "        <{i} as {p}::ZelCast>::from(n).map({n})\n    }}\n}}\n".format(p=PATH, n=name, i=inner)
    )


def identity(name, inner, trait, ctor, test):
    return wrap(
        "impl {p}::{t} for {n} {{\n    #[inline]\n    fn {c}() -> Self {{\n"
        "        {n}(<{i} as {p}::{t}>::{c}())\n    }}\n    #[inline]\n"
        "    fn {s}(&self) -> bool {{\n        <{i} as {p}::{t}>::{s}(&self.0)\n    }}\n}}\n".format(
            p=PATH, n=name, i=inner, t=trait, c=ctor, s=test)
    )


def zel(name, inner):
    return wrap(
        "impl {p}::Zel for {n} {{\n    type FromStrRadixErr = <{i} as {p}::Zel>::FromStrRadixErr;\n"
        "    #[inline]\n    fn from_str_radix(s: &str, radix: u32) -> "
        "::core::result::Result<Self, Self::FromStrRadixErr> {{\n"
        "        <{i} as {p}::Zel>::from_str_radix(s, radix).map({n})\n    }}\n}}\n".format(p=PATH, n=name, i=inner)
    )


def signed(name, inner):
    body = []
    for m, args, call, wrapped, ret in [
        ("abs", "&self", "&self.0", True, "Self"),
        ("abs_sub", "&self, other: &Self", "&self.0, &other.0", True, "Self"),
        ("signum", "&self", "&self.0", True, "Self"),
        ("is_positive", "&self", "&self.0", False, "bool"),
        ("is_negative", "&self", "&self.0", False, "bool"),
    ]:
        expr = "<{i} as {p}::Signed>::{m}({c})".format(i=inner, p=PATH, m=m, c=call)
        if wrapped:
            expr = "{}({})".format(name, expr)
        body.append("    #[inline]\n    fn {m}({a}) -> {r} {{\n        {e}\n    }}\n".format(m=m, a=args, r=ret, e=expr))
    return wrap("impl {p}::Signed for {n} {{\n{b}}}\n".format(p=PATH, n=name, b="".join(body)))


@functools.lru_cache(maxsize=None)
def float_methods():
    """Float's methods in emitted order, with the shape of each signature:
    the table of cpp/float/methods.h."""
    with open(os.path.join(B.core_dir(), "float", "methods.h"), encoding="utf-8") as f:
        table = re.findall(r'\{"(\w+)", FloatShape::(\w+)\}', f.read())
    if not table:
        raise SystemExit("no method table in cpp/float/methods.h")
    return table


# The shape of each signature, as in methods.h: parameters, return type, body.
FLOAT_SHAPES = {
    "Constant": ("()", "Self", "{n}(<{i} as {p}::Float>::{m}())"),
    "Test": ("(self)", "bool", "<{i} as {p}::Float>::{m}(self.0)"),
    "Classify": ("(self)", "::core::num::FpCategory", "<{i} as {p}::Float>::{m}(self.0)"),
    "Map": ("(self)", "Self", "{n}(<{i} as {p}::Float>::{m}(self.0))"),
    "MapWithOther": ("(self, other: Self)", "Self", "{n}(<{i} as {p}::Float>::{m}(self.0, other.0))"),
    "MulAdd": ("(self, a: Self, b: Self)", "Self", "{n}(<{i} as {p}::Float>::{m}(self.0, a.0, b.0))"),
    "Powi": ("(self, n: i32)", "Self", "{n}(<{i} as {p}::Float>::{m}(self.0, n))"),
    "Powf": ("(self, n: Self)", "Self", "{n}(<{i} as {p}::Float>::{m}(self.0, n.0))"),
    "Log": ("(self, base: Self)", "Self", "{n}(<{i} as {p}::Float>::{m}(self.0, base.0))"),
    "SinCos": ("(self)", "(Self, Self)", "let (x, y) = <{i} as {p}::Float>::{m}(self.0);\n        ({n}(x), {n}(y))"),
    "IntegerDecode": ("(self)", "(u64, i16, i8)", "<{i} as {p}::Float>::{m}(self.0)"),
}


def float_(name, inner):
    body = []
    for m, shape in float_methods():
        if shape not in FLOAT_SHAPES:
            raise SystemExit("methods.h has a Float shape that stress_crates.py does not write: " + shape)
        args, ret, expr = FLOAT_SHAPES[shape]
        body.append("    #[inline]\n    fn {m}{a} -> {r} {{\n        {e}\n    }}\n".format(
            m=m, a=args, r=ret, e=expr.format(n=name, i=inner, p=PATH, m=m)))
    return wrap("impl {p}::Float for {n} {{\n{b}}}\n".format(p=PATH, n=name, b="".join(body)))


def else_chain(name, variants, last, indent):
    tests = "".join(
        "{i}if n == {n}::{v} as i64 {{\n{i}    ::core::option::Option::Some({n}::{v})\n"
        "{i}}} else\n".format(i=indent, n=name, v=v) for v in variants
    )
    return "{t}{i}{{\n{i}    {l}\n{i}}}\n".format(t=tests, i=indent, l=last)


def chain_parts(name, variants, size):
    """The body of `from_i64` past MAX_ELSE_CHAIN variants, in chains of `size`."""
    parts = [variants[i:i + size] for i in range(0, len(variants), size)]
    body = ""
    for k, part in enumerate(parts):
        last = "__from_i64_{}(n)".format(k + 1) if k + 1 < len(parts) else "::core::option::Option::None"
        body += "        fn __from_i64_{k}(n: i64) -> ::core::option::Option<{n}> {{\n{c}        }}\n".format(
            k=k, n=name, c=else_chain(name, part, last, " " * 12))
    return body + "        __from_i64_0(n)\n"


def from_primitive_enum(name, variants):
    if len(variants) <= MAX_ELSE_CHAIN:
        body = else_chain(name, variants, "::core::option::Option::None", " " * 8)
        param = "n" if variants else "_"
    else:
        body = chain_parts(name, variants, CHAIN_PART)
        param = "n"
    return from_primitive_impl(name, body, param)


def from_primitive_impl(name, body, param="n"):
    """The enumeration's FromPrimitive impl around a `from_i64` body, wrapped."""
    return wrap(
        "impl {p}::FromPrimitive for {n} {{\n    #[allow(trivial_numeric_casts)]\n    #[inline]\n"
        "    fn from_i64({q}: i64) -> ::core::option::Option<Self> {{\n{b}    }}\n"
        "    #[inline]\n    fn from_u64(n: u64) -> ::core::option::Option<Self> {{\n"
        "        if n as i64 >= 0 {{\n            Self::from_i64(n as i64)\n        }} else {{\n"
        "            ::core::option::Option::None\n        }}\n    }}\n}}\n".format(p=PATH, n=name, q=param, b=body)
    )


def to_primitive_enum(name, variants):
    arms = "".join("            {n}::{v} => {n}::{v} as i64,\n".format(n=name, v=v) for v in variants)
    return wrap(
        "impl {p}::ToPrimitive for {n} {{\n    #[inline]\n    #[allow(trivial_numeric_casts)]\n"
        "    fn to_i64(&self) -> ::core::option::Option<i64> {{\n"
        "        ::core::option::Option::Some(match *self {{\n{a}        }})\n    }}\n"
        "    #[inline]\n    fn to_u64(&self) -> ::core::option::Option<u64> {{\n"
        "        self.to_i64().filter(|x| *x >= 0).map(|x| x as u64)\n    }}\n}}\n".format(p=PATH, n=name, a=arms)
    )


NEWTYPE_HAND = {
    "ZelOps": zel_ops,
    "ZelCast": zel_cast,
    "Zero": lambda n, i: identity(n, i, "Zero", "zero", "is_zero"),
    "One": lambda n, i: identity(n, i, "One", "one", "is_one"),
    "Zel": zel,
    "Float": float_,
    "Signed": signed,
    "FromPrimitive": from_primitive_newtype,
    "ToPrimitive": to_primitive_newtype,
}

ENUM_HAND = {"FromPrimitive": from_primitive_enum, "ToPrimitive": to_primitive_enum}


def derive_attr(derives):
    return "#[derive({})]\n".format(", ".join("zel_derive::" + d for d in derives))


def newtypes(count, inner, derives, std_derives=(), neg=False, prefix="N"):
    """Source of each variant for `count` newtypes over `inner`, and
    `derived`: the part of `hand` that the derives write."""
    out = {k: [] for k in ("ours", "floor", "hand", "bare", "derived")}
    for k in range(count):
        name = "{}{}".format(prefix, k)
        std = "#[derive({})]\n".format(", ".join(std_derives)) if std_derives else ""
        item = "pub struct {}(pub {});\n".format(name, inner)
        extra = (
            "impl ::core::ops::Neg for {n} {{\n    type Output = Self;\n"
            "    fn neg(self) -> Self {{\n        {n}(-self.0)\n    }}\n}}\n".format(n=name)
            if neg else ""
        )
        # The compiler places the last derive attribute's output first: this
        # order puts the standard derives' impls first, as in `hand`.
        attributed = derive_attr(derives) + std + item
        for v in ("ours", "floor"):
            out[v].append(attributed + extra)
        derived = "".join(NEWTYPE_HAND[d](name, inner) for d in derives)
        out["hand"].append(std + item + derived + extra)
        out["bare"].append(std + item + extra)
        out["derived"].append(derived)
    return {k: "".join(v) for k, v in out.items()}


def enums(count, variants, explicit, derives, prefix="E"):
    """The same for `count` enums of `variants` variants."""
    out = {k: [] for k in ("ours", "floor", "hand", "bare", "derived")}
    for k in range(count):
        name = "{}{}".format(prefix, k) if count > 1 else prefix
        names = ["V{}".format(j) for j in range(variants)]
        if explicit:
            # Spread out and partly negative, so that nothing is implicit.
            body = "".join("    {} = {},\n".format(v, 3 * j - 70) for j, v in enumerate(names))
        else:
            body = "".join("    {},\n".format(v) for v in names)
        item = "pub enum {} {{\n{}}}\n".format(name, body)
        for v in ("ours", "floor"):
            out[v].append(derive_attr(derives) + item)
        derived = "".join(ENUM_HAND[d](name, names) for d in derives)
        out["hand"].append(item + derived)
        out["bare"].append(item)
        out["derived"].append(derived)
    return {k: "".join(v) for k, v in out.items()}


ALL_NEWTYPE = ["ZelOps", "ZelCast", "Zero", "One", "Zel", "Float", "Signed", "FromPrimitive", "ToPrimitive"]

# name -> (description, unit count for per-unit figures, builder)
CASES = {
    "ops": ("1,000 newtypes: ZelOps", 1000, lambda: newtypes(1000, "i64", ["ZelOps"])),
    "enums": ("200 enums x 50 explicit variants: From/ToPrimitive", 200,
              lambda: enums(200, 50, True, ["FromPrimitive", "ToPrimitive"])),
    "float": ("500 f64 newtypes: all 9 newtype derives", 500,
              lambda: newtypes(500, "f64", ALL_NEWTYPE, ("Clone", "Copy", "PartialEq", "PartialOrd"), neg=True)),
    "enum1k": ("1 enum x 1,000 variants: From/ToPrimitive", 1000,
               lambda: enums(1, 1000, False, ["FromPrimitive", "ToPrimitive"])),
    "enum10k": ("1 enum x 10,000 variants: From/ToPrimitive", 10000,
                lambda: enums(1, 10000, False, ["FromPrimitive", "ToPrimitive"])),
    "enum30k": ("1 enum x 30,000 variants: From/ToPrimitive", 30000,
                lambda: enums(1, 30000, False, ["FromPrimitive", "ToPrimitive"])),
}


# A token of the texts compared: an identifier or number, or one character.
TOKEN = re.compile(r"\w+|\S")


def tokens(text):
    """The tokens of Rust text without its `//` comment lines (zel-expand's
    headers), so that only layout is left out of the comparison."""
    return TOKEN.findall("\n".join(l for l in text.splitlines() if not l.lstrip().startswith("//")))


def check(zel_expand, cases):
    """Whether every case's `derived` text is, token for token, what
    zel-expand prints for its `ours` variant."""
    ok = True
    with tempfile.TemporaryDirectory(prefix="zel-stress-check-") as scratch:
        for case in cases:
            sources = CASES[case][2]()
            path = os.path.join(scratch, case + ".rs")
            with open(path, "w") as f:
                f.write(sources["ours"])
            run = subprocess.run([zel_expand, "--no-rustfmt", path], capture_output=True, text=True)
            if run.returncode != 0:
                raise SystemExit("zel-expand failed on {} ({}):\n{}".format(case, run.returncode, run.stderr[-3000:]))
            core, hand = tokens(run.stdout), tokens(sources["derived"])
            if core == hand:
                print("stress crate {:<8} hand == the core's output ({:,} tokens)".format(case, len(hand)))
                continue
            ok = False
            at = next((i for i, (a, b) in enumerate(zip(core, hand)) if a != b), min(len(core), len(hand)))
            print("stress crate {:<8} DIFFERS at token {:,} of {:,} (core) / {:,} (hand):\n  core: {}\n  hand: {}".format(
                case, at, len(core), len(hand), " ".join(core[max(0, at - 12):at + 12]),
                " ".join(hand[max(0, at - 12):at + 12])))
    return ok


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", metavar="ZEL_EXPAND", required=True,
                    help="the zel-expand executable to check the hand-written crates against")
    ap.add_argument("--cases", default=",".join(CASES), help="comma-separated, from: " + ",".join(CASES))
    args = ap.parse_args()
    cases = [c for c in args.cases.split(",") if c]
    for c in cases:
        if c not in CASES:
            raise SystemExit("unknown case {}".format(c))
    if not os.access(args.check, os.X_OK):
        raise SystemExit("no zel-expand at {} (cmake --build BUILD --target zel-expand makes it)".format(args.check))
    return 0 if check(args.check, cases) else 1


if __name__ == "__main__":
    sys.exit(main())
