// FromPrimitive, ToPrimitive and ZelCast: exact output, the messages for
// enumerations they cannot take, spans and cost on long enumerations.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support.h"

namespace zel::test {
namespace {

// Restated here rather than taken from the generators, so an order slip shows.
const char* const kTypes[] = {"i64",   "u64", "isize", "i8",  "i16",  "i32", "i128",
                              "usize", "u8",  "u16",   "u32", "u128", "f32", "f64"};

// Builds the text of the expected impl by walking kTypes in order, so the order of the methods is
// checked along with their bodies. For W over u8 with path zt the first method is from_i64, whose
// body is `<u8 as zt::FromPrimitive>::from_i64(n).map(W)`. The spacing here is free, since callers
// pass the result through canonical before comparing.
std::string newtype_from(const std::string& path, const std::string& name, const std::string& inner) {
  std::string s = "impl " + path + "::FromPrimitive for " + name + " {";
  for (const char* t : kTypes) {
    // The inner type stands inside `<... as ...>`, which holds for a whole path such as
    // `::core::option::Option<u8>` as well as for a bare name. The newtype's own name is passed to
    // map as a function, because a tuple struct's name is also its constructor.
    s += std::string(" #[inline] fn from_") + t + "(n: " + t + ") -> ::core::option::Option<Self> { <" +
         inner + " as " + path + "::FromPrimitive>::from_" + t + "(n).map(" + name + ") }";
  }
  return s + " }";
}

// The mirror of newtype_from: each method lends the wrapped field as `&self.0` and returns the
// inner answer as it is. There is no map, because the result is a primitive and not the newtype.
std::string newtype_to(const std::string& path, const std::string& name, const std::string& inner) {
  std::string s = "impl " + path + "::ToPrimitive for " + name + " {";
  for (const char* t : kTypes) {
    s += std::string(" #[inline] fn to_") + t + "(&self) -> ::core::option::Option<" + t + "> { <" + inner +
         " as " + path + "::ToPrimitive>::to_" + t + "(&self.0) }";
  }
  return s + " }";
}

// Writes an enumeration of unit variants V0, V1 and so on, each followed by a comma; 2 gives `enum
// E { V0, V1, }` and 0 an empty body. The explicit path keeps the output a bare impl, with no
// wrapping block for callers to account for.
std::string enum_source(size_t variants) {
  std::string s = "#[zel_traits = \"zt\"] enum E {";
  for (size_t i = 0; i < variants; ++i) s += " V" + std::to_string(i) + ",";
  return s + " }";
}

// The enumerations' `u64` methods, the same whatever the variants.
const std::string kFromU64 =
    "#[inline] fn from_u64(n: u64) -> ::core::option::Option<Self> {"
    " if n as i64 >= 0 { Self::from_i64(n as i64) } else { ::core::option::Option::None } }";
// The filter has to come before the cast: in Rust -1 cast to u64 would be 18446744073709551615
// rather than a failure. As with kFromU64, the text has no space at either end, so whoever joins
// it adds one.
const std::string kToU64 =
    "#[inline] fn to_u64(&self) -> ::core::option::Option<u64> {"
    " self.to_i64().filter(|x| *x >= 0).map(|x| x as u64) }";

size_t count_idents(const TokenStream& ts, std::string_view text) {
  size_t n = 0;
  for (const Token& t : ts.tokens()) n += t.is_ident(text) ? 1 : 0;
  return n;
}

// The cases vary what is copied into the output: a simple inner type, a full path as the inner
// type, and a raw name. `r#W` must keep its prefix both in the impl header and where it is passed
// to map.
TEST(ConvertNewtype, ForwardsEveryPrimitiveToTheInnerType) {
  struct Case {
    const char* source;
    const char* name;
    const char* inner;
  } cases[] = {
      {"#[zel_traits = \"zt\"] struct W(u8);", "W", "u8"},
      {"#[zel_traits = \"zt\"] struct W(::core::option::Option<u8>);", "W", "::core::option::Option<u8>"},
      {"#[zel_traits = \"zt\"] struct r#W(u8);", "r#W", "u8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(expanded(Derive::FromPrimitive, c.source), canonical(newtype_from("zt", c.name, c.inner)));
    EXPECT_EQ(expanded(Derive::ToPrimitive, c.source), canonical(newtype_to("zt", c.name, c.inner)));
    // ZelCast has a single generic method instead of one per primitive, so its expected text is
    // written out here and does not come from the two builders.
    EXPECT_EQ(expanded(Derive::ZelCast, c.source),
              canonical("impl zt::ZelCast for " + std::string(c.name) +
                        " { #[inline] fn from<T: zt::ToPrimitive>(n: T) -> ::core::option::Option<Self> { <" +
                        c.inner + " as zt::ZelCast>::from(n).map(" + c.name + ") } }"));
  }
}

// Without the attribute the traits are reached through `_zel_traits`, and the impl is expected
// inside the block that wrapped_source puts around it. The methods themselves are the same as with
// an explicit path.
TEST(ConvertNewtype, WrappedWithoutAnExplicitPath) {
  const char* source = "struct W(u8);";
  EXPECT_EQ(expanded(Derive::FromPrimitive, source),
            canonical(test::wrapped_source(newtype_from("_zel_traits", "W", "u8"))));
  EXPECT_EQ(expanded(Derive::ToPrimitive, source),
            canonical(test::wrapped_source(newtype_to("_zel_traits", "W", "u8"))));
  EXPECT_EQ(expanded(Derive::ZelCast, source),
            canonical(test::wrapped_source(
                "impl _zel_traits::ZelCast for W { #[inline] fn from<T: _zel_traits::ToPrimitive>(n: T)"
                " -> ::core::option::Option<Self> { <u8 as _zel_traits::ZelCast>::from(n).map(W) } }")));
}

TEST(ConvertEnum, ExactOutput) {
  // The pieces below are not balanced on their own. from_head opens the impl and from_i64, the
  // chain closes from_i64, and this tail adds from_u64 and closes the impl. On the other side
  // to_head opens two levels and to_u64 starts with the brace that ends to_i64. A new case must
  // keep to that split or the braces will not match.
  const std::string from_u64 = " " + kFromU64 + " }";
  const std::string from_head =
      "impl zt::FromPrimitive for E { #[allow(trivial_numeric_casts)] #[inline] fn from_i64(n: i64)"
      " -> ::core::option::Option<Self> { ";
  // Here `#[inline]` comes before the `allow` attribute, while from_head has them the other way
  // round. The comparison is exact, so the two orders must not be evened out on one side alone.
  const std::string to_head =
      "impl zt::ToPrimitive for E { #[inline] #[allow(trivial_numeric_casts)] fn to_i64(&self)"
      " -> ::core::option::Option<i64> { ";
  const std::string to_u64 = " } " + kToU64 + " }";
  const std::string none = "{ ::core::option::Option::None }";
  // The values are compared with `if`, not matched, because a cast such as `E::A as i64` is an
  // expression and Rust does not accept it as a pattern. Every test ends in `else`, so the closing
  // None block serves as the last branch.
  const std::string ab_chain =
      "if n == E::A as i64 { ::core::option::Option::Some(E::A) } else "
      "if n == E::B as i64 { ::core::option::Option::Some(E::B) } else " +
      none + " }";
  const std::string ab_match =
      "::core::option::Option::Some(match *self { E::A => E::A as i64, E::B => E::B as i64, })";

  // The empty enumeration has a form of its own: the parameter is `_`, as no test reads it, and
  // `match *self {}` stands without a surrounding Some, having no arm that could give a value. The
  // other cases share the A and B texts, which shows that explicit values, a small repr,
  // visibility and doc attributes leave the output unchanged.
  struct Case {
    const char* source;
    std::string from;
    std::string to;
  } cases[] = {
      {"#[zel_traits = \"zt\"] enum E {}",
       "impl zt::FromPrimitive for E { #[allow(trivial_numeric_casts)] #[inline] fn from_i64(_: i64)"
       " -> ::core::option::Option<Self> { " +
           none + " }" + from_u64,
       to_head + "match *self {}" + to_u64},
      {"#[zel_traits = \"zt\"] enum E { A }",
       from_head + "if n == E::A as i64 { ::core::option::Option::Some(E::A) } else " + none + " }" +
           from_u64,
       to_head + "::core::option::Option::Some(match *self { E::A => E::A as i64, })" + to_u64},
      {"#[zel_traits = \"zt\"] enum E { A, B }", from_head + ab_chain + from_u64,
       to_head + ab_match + to_u64},
      // Discriminants are read by the compiler through the casts, never copied.
      {"#[zel_traits = \"zt\"] enum E { A = 42, B = -1 }", from_head + ab_chain + from_u64,
       to_head + ab_match + to_u64},
      {"#[zel_traits = \"zt\"] #[repr(u8)] pub enum E { #[doc = \"a\"] A, B, }",
       from_head + ab_chain + from_u64, to_head + ab_match + to_u64},
      {"#[zel_traits = \"zt\"] enum r#E { r#A, B }",
       "impl zt::FromPrimitive for r#E { #[allow(trivial_numeric_casts)] #[inline] fn from_i64(n: i64)"
       " -> ::core::option::Option<Self> { if n == r#E::r#A as i64 { ::core::option::Option::Some(r#E::r#A) "
       "} else "
       "if n == r#E::B as i64 { ::core::option::Option::Some(r#E::B) } else " +
           none + " }" + from_u64,
       "impl zt::ToPrimitive for r#E { #[inline] #[allow(trivial_numeric_casts)] fn to_i64(&self)"
       " -> ::core::option::Option<i64> { ::core::option::Option::Some(match *self { r#E::r#A => r#E::r#A as "
       "i64,"
       " r#E::B => r#E::B as i64, })" +
           to_u64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(expanded(Derive::FromPrimitive, c.source), canonical(c.from));
    EXPECT_EQ(expanded(Derive::ToPrimitive, c.source), canonical(c.to));
  }
}

TEST(ConvertEnum, WrappedWithoutAnExplicitPath) {
  EXPECT_EQ(expanded(Derive::ToPrimitive, "enum E { A }"),
            canonical(test::wrapped_source(
                "impl _zel_traits::ToPrimitive for E { #[inline] #[allow(trivial_numeric_casts)]"
                " fn to_i64(&self) -> ::core::option::Option<i64> {"
                " ::core::option::Option::Some(match *self { E::A => E::A as i64, }) } " +
                kToU64 + " }")));
}

// The check a representation that can hold values outside `i64` adds after
// the impl, over the variants `checked`, compared in `ty`.
std::string fit_check(const std::string& ty, const std::vector<std::string>& checked) {
  // Two parallel lists, built in one pass so that entry i of the messages describes entry i of the
  // values. The loop in the generated check relies on this when it panics with `messages[i]`.
  std::string values;
  std::string messages;
  for (const std::string& v : checked) {
    values += "E::" + v + " as " + ty + ", ";
    messages += "\"the discriminant of `E::" + v +
                "` does not fit in `i64`, as `FromPrimitive` and `ToPrimitive` require\", ";
  }
  // Only i128 can go below the range, so only it tests both ends. For an unsigned type a lower
  // test would be wrong, not just needless: `i64::MIN as u64` is 9223372036854775808, and every
  // ordinary small value would count as below it.
  const std::string outside = ty == "i128" ? "(values[i] < i64::MIN as i128) | (values[i] > i64::MAX as i128)"
                                           : "values[i] > i64::MAX as " + ty;
  // An unnamed constant is evaluated while the crate is compiled, so the panic becomes a build
  // error and nothing is left to run. The loop is a `while` with a manual counter because a `for`
  // loop is not available in stable constant evaluation. The leading space lets the text follow an
  // impl directly.
  return " const _: () = { let values = [" + values + "]; let messages = [" + messages +
         "]; let mut i = 0; while i < values.len() { if " + outside +
         " { ::core::panic!(\"{}\", messages[i]); } i = i + 1; } };";
}

// Every representation that can hold values outside `i64` gets the check, in
// a type where the comparison cannot wrap; any other keeps the output of a
// definition without one.
TEST(ConvertEnum, WideRepresentationsCheckTheirDiscriminants) {
  // One variant of each sort: A has an expression, B follows a value that is not known, and C is a
  // plain literal. That is why the checked list below is A and B but never C.
  const std::string plain = "#[zel_traits = \"zt\"] enum E { A = 1 << 62, B, C = 2 }";
  // The expected impl is taken from the expander itself, run without a repr. This test therefore
  // shows only that a repr appends the check and alters nothing before it; the exact text of the
  // impl is held by ExactOutput.
  const std::string from_plain = expanded(Derive::FromPrimitive, plain);
  const std::string to_plain = expanded(Derive::ToPrimitive, plain);
  // usize is compared as u64, whatever the width of the target. The repr may sit in a second
  // attribute or later in a list, as in `align(8), u128`. The last case collects lookalikes that
  // must not count: a doc string, a longer path ending in repr, `repr = ...`, and square brackets
  // in place of parentheses.
  struct Case {
    const char* attrs;
    const char* checked_as;  // nullptr: no check
  } cases[] = {
      {"#[repr(u64)]", "u64"},
      {"#[repr(usize)]", "u64"},
      {"#[repr(u128)]", "u128"},
      {"#[repr(i128)]", "i128"},
      {"#[repr(C)] #[repr(u64)]", "u64"},
      {"#[repr(align(8), u128)]", "u128"},
      {"#[repr(i64)]", nullptr},
      {"#[repr(isize)]", nullptr},
      {"#[repr(u32)]", nullptr},
      {"#[repr(C)]", nullptr},
      {"#[doc = \"u64\"] #[other::repr(u64)] #[repr = \"u64\"] #[repr[u64]]", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const std::string source = std::string(c.attrs) + " " + plain;
    std::string checks;
    if (c.checked_as != nullptr) checks = " " + canonical(fit_check(c.checked_as, {"A", "B"}));
    EXPECT_EQ(expanded(Derive::FromPrimitive, source), from_plain + checks);
    EXPECT_EQ(expanded(Derive::ToPrimitive, source), to_plain + checks);
  }
  // Without an explicit path the check stands in the block with the impl.
  EXPECT_EQ(expanded(Derive::ToPrimitive, "#[repr(u64)] enum E { A = X }"),
            canonical(test::wrapped_source(
                "impl _zel_traits::ToPrimitive for E { #[inline] #[allow(trivial_numeric_casts)]"
                " fn to_i64(&self) -> ::core::option::Option<i64> {"
                " ::core::option::Option::Some(match *self { E::A => E::A as i64, }) } " +
                kToU64 + " }" + fit_check("u64", {"A"}))));
}

// The check leaves out a variant only where its tokens show that it fits: an
// integer literal in `i64` (or `-` and one), or no discriminant after a
// variant so known and below `i64::MAX`, or as the first variant. Anything
// else the compiler evaluates, including what it will refuse anyway.
TEST(ConvertEnum, FitCheckLeavesOutOnlyDiscriminantsKnownToFit) {
  // The limits are tried one step apart. After 9223372036854775806, B is exactly `i64::MAX` and is
  // left out; after 9223372036854775807 it is one too many and is checked. On the negative side
  // -9223372036854775808 still fits and -9223372036854775809 does not. A later literal makes the
  // count known again, so D after `C = 1` or `C = 3` is left out.
  struct Case {
    const char* variants;
    std::vector<std::string> checked;
  } cases[] = {
      {"A, B, C", {}},
      {"A = 5, B, C = 0x10u64, D = 0b1_1, E = 0o7_i128, F", {}},
      {"A = 9223372036854775806, B", {}},
      {"A = 9223372036854775807, B, C = 1, D", {"B"}},
      {"A = 0x7fff_ffff_ffff_ffff, B", {"B"}},
      {"A = 9223372036854775808, B", {"A", "B"}},
      {"A = 18446744073709551615", {"A"}},
      {"A = -9223372036854775808, B", {}},
      {"A = -9223372036854775809, B", {"A", "B"}},
      {"A = 1 << 63, B, C = 3, D", {"A", "B"}},
      {"A = u64::MAX", {"A"}},
      {"A = X + 1, B", {"A", "B"}},
      {"A = (1)", {"A"}},
      {"A = - -1", {"A"}},
      {"A = -X", {"A"}},
      {"A = 1.0", {"A"}},
      {"A = 1u7", {"A"}},
      {"A = 'a'", {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variants);
    const std::string plain = std::string("#[zel_traits = \"zt\"] enum E { ") + c.variants + " }";
    // With nothing to check, the whole constant is absent, not present with empty lists. The repr
    // is i128 in every case, so whether a check appears depends on the variants alone.
    const std::string checks = c.checked.empty() ? "" : " " + canonical(fit_check("i128", c.checked));
    EXPECT_EQ(expanded(Derive::FromPrimitive, "#[repr(i128)] " + plain),
              expanded(Derive::FromPrimitive, plain) + checks);
  }
}

// The failed check is reported at the derive, which shows which of the two
// refused; only the variants' and the type's names come from the input.
TEST(ConvertSpans, FitCheckStandsAtTheDerive) {
  // One unsigned and one signed representation, because the two produce different comparisons and
  // so different tokens to look at.
  for (const char* repr : {"u64", "i128"}) {
    SCOPED_TRACE(repr);
    const std::string plain = "#[zel_traits = \"zt\"] enum E { A = X, B }";
    // The length of the same expansion without a repr marks where the check begins, since the
    // check is appended after the impl. The loop below starts there and never looks at the impl's
    // own tokens.
    const size_t impl_size = expand_source(Derive::ToPrimitive, plain).tokens.size();
    Expansion e = expand_source(Derive::ToPrimitive, "#[repr(" + std::string(repr) + ")] " + plain);
    const Vec<Token>& out = e.tokens.tokens();
    // Without this the loop could run over nothing if no check was produced.
    ASSERT_GT(out.size(), impl_size);
    std::string from_input;
    for (size_t i = impl_size; i < out.size(); ++i) {
      if (out[i].kind == Token::Kind::Input) {
        from_input += std::string(view(e.input.text(out[i].input)));
      } else if (out[i].kind != Token::Kind::Ident ||
                 (out[i].text() != "values" && out[i].text() != "messages" && out[i].text() != "i")) {
        EXPECT_EQ(out[i].span, kCallSite) << out[i].text();
      } else {
        // The check's local names are expected at the mixed site, where Rust resolves local
        // variables apart from those of the surrounding code. All other created tokens belong to
        // the call site.
        EXPECT_EQ(out[i].span, kMixedSite) << out[i].text();
      }
    }
    // Each checked variant contributes its type and its own name once, from the list of values:
    // `E::A` and then `E::B`. The names inside the messages are part of string literals, so they
    // add no input tokens.
    EXPECT_EQ(from_input, "EAEB");
  }
}

// Up to the limit the tests form one `else` chain; beyond it, chains of
// kPart in declaration order, each in a function nested in `from_i64` whose
// last `else` calls the next, the last one ending in `None`.
TEST(ConvertEnum, LongChainsAreCutIntoNestedFunctions) {
  constexpr size_t kPart = 64;
  // The sizes sit on both sides of each edge. 4096 is the longest single chain; 4097 gives 65
  // functions, the last with one variant; 4160 fills 65 exactly, so no empty function may follow;
  // 4161 starts a 66th.
  for (size_t variants : {size_t{4096}, size_t{4097}, 4096 + kPart, 4096 + kPart + 1}) {
    SCOPED_TRACE(variants);
    // Each link stops right after `else`, leaving the next link or the closing block to complete
    // it.
    auto link = [](size_t i) {
      const std::string v = "E::V" + std::to_string(i);
      return " if n == " + v + " as i64 { ::core::option::Option::Some(" + v + ") } else";
    };
    std::string expected =
        "impl zt::FromPrimitive for E { #[allow(trivial_numeric_casts)] #[inline] fn from_i64(n: i64)"
        " -> ::core::option::Option<Self> {";
    if (variants <= 4096) {
      for (size_t i = 0; i < variants; ++i) expected += link(i);
      expected += " { ::core::option::Option::None }";
    } else {
      size_t parts = 0;
      for (size_t start = 0; start < variants; start += kPart, ++parts) {
        // The nested functions name `Option<E>` and not `Option<Self>`, because in Rust an inner
        // function cannot use the Self of the impl around it.
        expected += " fn __from_i64_" + std::to_string(parts) + "(n: i64) -> ::core::option::Option<E> {";
        for (size_t i = start; i < start + kPart && i < variants; ++i) expected += link(i);
        // True only if another variant remains after this part. With 4160 variants the last part
        // starts at 4096, and 4096 + 64 is not below 4160, so it ends in None and does not call a
        // function that does not exist.
        expected += start + kPart < variants ? " { __from_i64_" + std::to_string(parts + 1) + "(n) } }"
                                             : " { ::core::option::Option::None } }";
      }
      expected += " __from_i64_0(n)";
    }
    expected += " } " + kFromU64 + " }";

    // Cutting the chain must not change the number of `else` tokens, since each variant keeps
    // exactly one however the links are grouped.
    Expansion e = expand_source(Derive::FromPrimitive, enum_source(variants));
    // `from_u64` holds one `else` of its own.
    EXPECT_EQ(count_idents(e.tokens, "else"), variants + 1);
    EXPECT_EQ(count_idents(e.tokens, "return"), 0u);
    // Compared inside EXPECT_TRUE so that a failure prints the first 400 characters and not two
    // texts of several thousand variants.
    EXPECT_TRUE(e.text == canonical(expected)) << e.text.substr(0, 400);
  }
}

// `ZelCast::from`'s parameter is `T` unless the definition names `T`.
TEST(ConvertZelCast, TypeParameterTheDefinitionDoesNotName) {
  // The name is looked for throughout the definition: in field types, in the parameters, in the
  // where clause and in raw form as `r#T`. The number goes up until a free name is found, so a
  // definition using both T and T0 gets T1.
  const struct {
    const char* source;
    const char* param;
  } cases[] = {
      {"struct W(u8);", "T"},
      {"struct T(u8);", "T"},  // the type's own name is no parameter's
      {"struct W(T);", "T0"},
      {"struct W(Vec<r#T>);", "T0"},
      {"struct W<T>(T);", "T0"},
      {"struct W<T, const T0: usize>(T);", "T1"},
      {"struct W<U>(U) where T: Copy;", "T0"},
  };
  for (const auto& c : cases) {
    const std::string text = expanded(Derive::ZelCast, c.source);
    const std::string p = c.param;
    // Only the signature is searched for, as the rest of the output differs from case to case. The
    // parameter is checked in both places, the declaration and the type of n.
    EXPECT_NE(text.find(canonical("fn from<" + p + ": _zel_traits::ToPrimitive>(n: " + p + ")")),
              std::string::npos)
        << c.source << "\n"
        << text;
  }
}

// A generic enumeration names its variants through the type with its
// parameters, in the chain, in the match, and in the nested functions of a
// long chain, which take the impl's parameters as their own.
TEST(ConvertEnum, GenericEnumerationsNameTheirParameters) {
  // The parameters are written in three ways: declared as `<const N: usize>` on the impl, passed
  // as `E<N>` where a type stands, and as `E::<N>::A` in expressions, where Rust would read a bare
  // `<` as a comparison. The where clause comes out with a trailing comma that the source does not
  // have.
  EXPECT_EQ(expanded(Derive::ToPrimitive,
                     "#[zel_traits = \"zt\"] enum E<const N: usize> where [u8; N]: Sized { A }"),
            canonical("impl<const N: usize> zt::ToPrimitive for E<N> where [u8; N]: Sized, { #[inline] "
                      "#[allow(trivial_numeric_casts)] fn to_i64(&self) -> ::core::option::Option<i64> { "
                      "::core::option::Option::Some(match *self { E::<N>::A => E::<N>::A as i64, }) } " +
                      kToU64 + " }"));
  const std::string from = expanded(Derive::FromPrimitive, "enum E<const N: usize> { A }");
  // The brace directly after the type shows that no where clause is written when the definition
  // has none.
  EXPECT_NE(from.find(canonical("impl<const N: usize> _zel_traits::FromPrimitive for E<N>") + " {"),
            std::string::npos)
      << from;

  EXPECT_NE(from.find(canonical("if n == E::<N>::A as i64 { ::core::option::Option::Some(E::<N>::A) }")),
            std::string::npos)
      << from;
  // 4097 variants is one more than a single chain may hold, the smallest size at which nested
  // functions appear.
  std::string source = "enum E<const N: usize> where [u8; N]: Sized {";
  for (int i = 0; i < 4097; ++i) source += " V" + std::to_string(i) + ",";
  const std::string parts = expanded(Derive::FromPrimitive, source + " }");
  // An inner function in Rust cannot use the generic parameters of the function or impl around it.
  // Each part therefore declares them again, where clause included, and each call passes them on
  // explicitly, both from part to part and from the body of from_i64.
  for (const char* piece : {
           "fn __from_i64_0<const N: usize>(n: i64) -> ::core::option::Option<E<N>> where [u8; N]: Sized,",
           "{ __from_i64_1::<N>(n) }",
           "__from_i64_0::<N>(n)",
       }) {
    EXPECT_NE(parts.find(canonical(piece)), std::string::npos) << piece;
  }
}

// The variant named in the message is the first unsuitable one in declaration order: B when B
// comes before C, and C when they are swapped. Empty fields still count, so `V()` and `V {}` are
// refused although they hold nothing. Raw names are reported with their prefix.
TEST(ConvertMessages, ShapesThatCannotDerive) {
  const std::string unitary = "can be applied only to unitary enums and newtypes, ";
  const std::string neither = "can be applied only to enums and newtypes, ";
  struct Case {
    const char* source;
    std::string message;  // after "`Trait` " for the two enumeration derives
  } cases[] = {
      {"enum E { A, V() }", unitary + "E::V is either struct or tuple"},
      {"enum E { A, V {} }", unitary + "E::V is either struct or tuple"},
      {"enum E { A, B(u8), C { x: u8 } }", unitary + "E::B is either struct or tuple"},
      {"enum E { C { x: u8 }, B(u8) }", unitary + "E::C is either struct or tuple"},
      {"enum r#E { r#V(u8) }", unitary + "r#E::r#V is either struct or tuple"},
      {"struct S;", neither + "S is neither"},
      {"struct S();", neither + "S is neither"},
      {"struct S {}", neither + "S is neither"},
      {"struct S(u8, u8);", neither + "S is neither"},
      {"struct S { a: u8, b: u8 }", neither + "S is neither"},
      {"union U { a: u8 }", neither + "U is neither"},
      {"union U { a: u8, b: u16 }", neither + "U is neither"},
      {"struct r#S;", neither + "r#S is neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(expanded(Derive::FromPrimitive, c.source), "abort: `FromPrimitive` " + c.message);
    EXPECT_EQ(expanded(Derive::ToPrimitive, c.source), "abort: `ToPrimitive` " + c.message);
  }
}

// Re-emitted names keep the input's spans; everything else is created at its
// template span (the path token carries its literal's span, as expand gives it).
TEST(ConvertSpans, NamesReemittedOthersAtCallSite) {
  // The sources use only the names E and A, plus B for the enumerations, so every token taken from
  // the input can be checked against that short list.
  struct Case {
    Derive derive;
    const char* source;
  } cases[] = {
      {Derive::FromPrimitive, "#[zel_traits = \"zt\"] enum E { A, B }"},
      {Derive::ToPrimitive, "#[zel_traits = \"zt\"] enum E { A, B }"},
      {Derive::FromPrimitive, "#[zel_traits = \"zt\"] struct E(A);"},
      {Derive::ToPrimitive, "#[zel_traits = \"zt\"] struct E(A);"},
      {Derive::ZelCast, "#[zel_traits = \"zt\"] struct E(A);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Expansion e = expand_source(c.derive, c.source);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with "abort". A refused definition stops here with its message.
    ASSERT_EQ(e.text.rfind("abort", 0), std::string::npos) << e.text;
    size_t inputs = 0;
    for (const Token& t : e.tokens.tokens()) {
      if (t.kind == Token::Kind::Input) {
        ++inputs;
        // An assertion that ends the test, because the index is used to read the input on the next
        // line.
        ASSERT_LT(t.input, e.input.size());
        const Entry& entry = e.input.at(t.input);
        EXPECT_EQ(entry.kind, Entry::Kind::Ident);
        const Str text = e.input.text(t.input);
        EXPECT_TRUE(text == "E" || text == "A" || text == "B") << text;
      } else if (!t.is_ident("zt")) {
        // The span expected of a created token depends on the token itself, so it is looked up for
        // each one and not fixed at the call site.
        EXPECT_EQ(t.span, test::template_span(t)) << t.text();
        // A name the input holds is never recreated at the call site.
        EXPECT_FALSE(t.is_ident("E") || t.is_ident("A") || t.is_ident("B"));
      }
    }
    // Guards against an expansion that re-emits no names at all, which the checks in the loop
    // would let through.
    EXPECT_GT(inputs, 0u);
  }
}

TEST(ConvertLarge, HundredThousandVariantsExpandInLinearTime) {
  const size_t n = 100000;
  // Lexed before the clock starts, so the limit covers the two expansions alone. They go through
  // expand directly, which yields tokens without also printing them as text.
  const Buffer input = lex_ok(enum_source(n));
  const auto start = std::chrono::steady_clock::now();
  const TokenStream from = expand(Derive::FromPrimitive, input);
  const TokenStream to = expand(Derive::ToPrimitive, input);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // 100000 variants in parts of 64 make 1563 nested functions, yet the count is still one `else`
  // per variant plus one, so no variant was lost or repeated at a cut.
  EXPECT_EQ(count_idents(from, "else"), n + 1);  // one of them `from_u64`'s
  EXPECT_EQ(count_idents(from, "return"), 0u);
  // One `as` per arm, one in `to_u64`.
  EXPECT_EQ(count_idents(to, "as"), n + 1);
  // Linear work takes a second or two even under sanitizers; quadratic
  // work on this input would take hours.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 10);
}

}  // namespace
}  // namespace zel::test
