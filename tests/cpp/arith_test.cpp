// The arithmetic derives: the emitted impls token for token, where their
// tokens come from, and their spans and spacing.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support.h"

namespace zel {
namespace {

using test::canonical;
using test::expand_source;
using test::expanded;
using test::wrapped;

/// The five operator impls for `name` over `inner`, written out per operator.
std::string zel_ops_text(const std::string& name, const std::string& inner) {
  // The whole output is compared as one text, so the order of this table is part of what is
  // expected, not just its contents.
  const std::pair<const char*, const char*> ops[] = {
      {"Add", "add"}, {"Sub", "sub"}, {"Mul", "mul"}, {"Div", "div"}, {"Rem", "rem"}};
  std::string out;
  for (const auto& [trait_name, method] : ops) {
    // Made strings first, because two `const char*` operands cannot be joined with `+`.
    const std::string t = trait_name, m = method;
    out += "impl ::core::ops::" + t + " for " + name + " { type Output = Self; #[inline] fn " + m +
           "(self, other: Self) -> Self { " + name + "(<" + inner + " as ::core::ops::" + t + ">::" + m +
           "(self.0, other.0)) } } ";
  }
  // The text above is spaced for reading; this brings it to the form that `expanded` results are
  // compared in.
  return canonical(out);
}

/// Index of the first input identifier spelled `text`.
uint32_t ident_entry(const Buffer& b, std::string_view text) {
  // The scan runs in input order, so a name that occurs twice resolves to its first occurrence.
  for (uint32_t i = 0; i < b.size(); ++i) {
    if (b.at(i).kind == Entry::Kind::Ident && b.text(i) == text) return i;
  }
  // ADD_FAILURE marks the test as failed but does not leave the function, so a value is still
  // needed; this one stands for no entry.
  ADD_FAILURE() << "no identifier " << text;
  return UINT32_MAX;
}

// Counts how often the output re-emits one particular input entry. The match is by index, not by
// spelling, so a template token that merely has the same text does not count.
size_t input_count(const TokenStream& ts, uint32_t entry) {
  size_t n = 0;
  // `&&` keeps `input` from being looked at for other kinds, and each comparison adds 0 or 1.
  for (const Token& t : ts.tokens()) n += t.kind == Token::Kind::Input && t.input == entry;
  return n;
}

/// Every token is a re-emitted input entry from `allowed`, or a template
/// token at its template span.
void expect_sources(const TokenStream& ts, std::initializer_list<uint32_t> allowed) {
  for (const Token& t : ts.tokens()) {
    if (t.kind == Token::Kind::Input) {
      bool ok = false;
      for (uint32_t a : allowed) ok = ok || t.input == a;
      EXPECT_TRUE(ok) << "unexpected input entry " << t.input;
    } else {
      EXPECT_EQ(t.span, test::template_span(t)) << "template token `" << t.text() << "`";
    }
  }
}

TEST(ArithZelOps, FiveOperatorImplsInOrder) {
  EXPECT_EQ(expanded(Derive::ZelOps, "struct W(u8);"), zel_ops_text("W", "u8"));
  // The inner type is reproduced as written, whatever its shape.
  EXPECT_EQ(expanded(Derive::ZelOps, "pub struct Meters(pub ::core::num::Wrapping<u32>);"),
            zel_ops_text("Meters", "::core::num::Wrapping<u32>"));
  // A raw identifier must keep its `r#` in all ten places where the inner type appears in the five
  // impls.
  EXPECT_EQ(expanded(Derive::ZelOps, "struct P(r#i64);"), zel_ops_text("P", "r#i64"));
}

TEST(ArithZelOps, NameAndInnerAreTheInputsOwnTokens) {
  test::Expansion e = expand_source(Derive::ZelOps, "struct W(u8);");
  // Both are looked up in the buffer that was expanded, since `Token::input` is an index into that
  // buffer.
  const uint32_t name = ident_entry(e.input, "W"), inner = ident_entry(e.input, "u8");
  // Header and wrapping call of each of the five impls; one inner per impl.
  EXPECT_EQ(input_count(e.tokens, name), 10u);
  // The inner type stands only in the `<u8 as ...>` of the call, while the name is also in the
  // impl header.
  EXPECT_EQ(input_count(e.tokens, inner), 5u);
  // The counts alone would miss a stray third entry, such as `struct` copied from the input; this
  // rules it out.
  expect_sources(e.tokens, {name, inner});
}

TEST(ArithZelOps, NeverReadsThePathAttribute) {
  const std::string plain = expanded(Derive::ZelOps, "struct W(u8);");
  // The reference is itself checked first, so the loop below cannot pass by comparing two equally
  // wrong results.
  EXPECT_EQ(plain, zel_ops_text("W", "u8"));
  // A string value, no value, a number and a parenthesized list: the operators come from
  // `::core::ops`, so no form of the attribute may change the output or make it fail.
  for (const char* source : {
           "#[zel_traits = \"x\"] struct W(u8);",
           "#[zel_traits] struct W(u8);",
           "#[zel_traits = 5] struct W(u8);",
           "#[zel_traits(x)] struct W(u8);",
       }) {
    EXPECT_EQ(expanded(Derive::ZelOps, source), plain) << source;
  }
}

// The expected `Zel` impl. `path` is used three times, `name` and `inner` twice each; the
// TokenSources test below counts on exactly these numbers.
std::string zel_text(const std::string& path, const std::string& name, const std::string& inner) {
  return "impl " + path + "::Zel for " + name + " { type FromStrRadixErr = <" + inner + " as " + path +
         "::Zel>::FromStrRadixErr; #[inline] fn from_str_radix(s: &str, radix: u32) -> "
         "::core::result::Result<Self, Self::FromStrRadixErr> { <" +
         inner + " as " + path + "::Zel>::from_str_radix(s, radix).map(" + name + ") } }";
}

TEST(ArithZel, FromStrRadixForwarded) {
  // Without the attribute the impl refers to `_zel_traits` and sits inside the wrapper; with it,
  // the given path is used and the impl stands bare. Hence `wrapped` for some cases and
  // `canonical` for the other.
  const struct Case {
    const char* source;
    std::string expected;
  } cases[] = {
      {"struct W(u8);", wrapped(zel_text("_zel_traits", "W", "u8"))},
      {"#[zel_traits = \"zt\"] struct W(u8);", canonical(zel_text("zt", "W", "u8"))},
      {"#[repr(transparent)] pub(crate) struct Id(pub ::std::num::Wrapping<u64>);",
       wrapped(zel_text("_zel_traits", "Id", "::std::num::Wrapping<u64>"))},
  };
  for (const Case& c : cases) EXPECT_EQ(expanded(Derive::Zel, c.source), c.expected) << c.source;
}

TEST(ArithZel, TokenSources) {
  // An explicit path is used so that the output holds no wrapper, whose tokens would have to be
  // allowed for too.
  test::Expansion e = expand_source(Derive::Zel, "#[zel_traits = \"zt\"] struct W(u8);");
  const uint32_t name = ident_entry(e.input, "W"), inner = ident_entry(e.input, "u8");
  // `map(W)` passes the input's own constructor token.
  EXPECT_EQ(input_count(e.tokens, name), 2u);
  EXPECT_EQ(input_count(e.tokens, inner), 2u);
  size_t paths = 0;
  // Taken by non-const reference because the span of the path tokens is overwritten below.
  for (Token& t : e.tokens.tokens()) {
    if (t.kind == Token::Kind::Ident && t.text() == "zt") {
      ++paths;
      // Must stop the test rather than go on: the span is used as an index into the input next,
      // and the call site is no index.
      ASSERT_NE(t.span, kCallSite);
      // The path token is created, not re-emitted, but its span points at the attribute's string,
      // so compiler errors about the path show up there.
      EXPECT_EQ(e.input.at(static_cast<size_t>(t.span)).kind, Entry::Kind::Literal);
      t.span = kCallSite;  // checked; the remaining tokens must be template ones
    }
  }
  // Once each in the impl header, the associated type and the call.
  EXPECT_EQ(paths, 3u);
  expect_sources(e.tokens, {name, inner});
}

TEST(ArithZeroOne, TokenForToken) {
  EXPECT_EQ(
      expanded(Derive::Zero, "struct Meters(f64);"),
      wrapped("impl _zel_traits::Zero for Meters { "
              "#[inline] fn zero() -> Self { Meters(<f64 as _zel_traits::Zero>::zero()) } "
              "#[inline] fn is_zero(&self) -> bool { <f64 as _zel_traits::Zero>::is_zero(&self.0) } }"));
  // The bound is on the field's type, after the definition's own.
  EXPECT_EQ(
      expanded(Derive::One,
               "#[zel_traits = \"zt\"] pub struct W<T>(pub ::core::num::Wrapping<T>) where T: Copy;"),
      canonical(
          "impl<T> zt::One for W<T> where T: Copy, ::core::num::Wrapping<T>: zt::One + "
          "::core::cmp::PartialEq { "
          "#[inline] fn one() -> Self { W(<::core::num::Wrapping<T> as zt::One>::one()) } "
          "#[inline] fn is_one(&self) -> bool { <::core::num::Wrapping<T> as zt::One>::is_one(&self.0) } }"));
}

// A generic definition: the parameters without their defaults, the type
// named with them, and each impl's own bound on the field's type.
TEST(ArithGenerics, ImplsTakeTheDefinitionsParameters) {
  // As printed: `canonical` does not lex lifetimes.
  const std::string ops = expanded(Derive::ZelOps, "struct W<'a, T: Copy = f64, const N: usize = 3>(&'a T);");
  EXPECT_EQ(ops.substr(0, ops.find('{')),
            "impl < 'a , T : Copy , const N : usize > :: core :: ops :: Add for W < 'a , T , N > "
            "where & 'a T : :: core :: ops :: Add < Output = & 'a T > ");
  EXPECT_NE(
      ops.find(":: core :: ops :: Rem for W < 'a , T , N > where & 'a T : :: core :: ops :: Rem < Output = & "
               "'a T > {"),
      std::string::npos);
  const struct Case {
    Derive derive;
    const char* source;
    const char* header;
  } cases[] = {
      {Derive::Zero, "struct M<T>(T);", "impl<T> _zel_traits::Zero for M<T> where T: _zel_traits::Zero"},
      {Derive::Zel, "struct M<T>(T) where T: Copy,;",
       "impl<T> _zel_traits::Zel for M<T> where T: Copy, T: _zel_traits::Zel"},
      {Derive::Signed, "struct M<#[cfg(all())] T>(T) where;",
       "impl<#[cfg(all())] T> _zel_traits::Signed for M<T> where T: _zel_traits::Signed"},
      // No parameter, only a where clause: the predicates still hold.
      {Derive::Zero, "struct M(u8) where u8: Copy;",
       "impl _zel_traits::Zero for M where u8: Copy, u8: _zel_traits::Zero"},
      // A marker bounds the type itself by its supertrait, whatever the shape.
      {Derive::Unsigned, "struct M<T>(T);",
       "impl<T> _zel_traits::Unsigned for M<T> where M<T>: _zel_traits::Zel"},
      {Derive::Unsigned, "enum M<const N: usize> { A } ",
       "impl<const N: usize> _zel_traits::Unsigned for M<N> where M<N>: _zel_traits::Zel"},
      {Derive::Unsigned, "struct M<T>(T, T) where T: Copy;",
       "impl<T> _zel_traits::Unsigned for M<T> where T: Copy, M<T>: _zel_traits::Zel"},
  };
  for (const Case& c : cases) {
    const std::string text = expanded(c.derive, c.source);
    const std::string header = canonical(c.header) + " {";
    EXPECT_NE(text.find(header), std::string::npos) << c.source << "\n" << text;
  }
}

TEST(ArithSigned, TokenForToken) {
  // Results of type `Self` are wrapped again in `S(...)`, while the two `bool` results are passed
  // on as they are. `abs_sub` also has to reach into its second operand, hence `&other.0`.
  EXPECT_EQ(
      expanded(Derive::Signed, "#[zel_traits = \"zt\"] struct S(i64);"),
      canonical("impl zt::Signed for S { "
                "#[inline] fn abs(&self) -> Self { S(<i64 as zt::Signed>::abs(&self.0)) } "
                "#[inline] fn abs_sub(&self, other: &Self) -> Self { S(<i64 as zt::Signed>::abs_sub(&self.0, "
                "&other.0)) } "
                "#[inline] fn signum(&self) -> Self { S(<i64 as zt::Signed>::signum(&self.0)) } "
                "#[inline] fn is_positive(&self) -> bool { <i64 as zt::Signed>::is_positive(&self.0) } "
                "#[inline] fn is_negative(&self) -> bool { <i64 as zt::Signed>::is_negative(&self.0) } }"));
}

// NAME, INNER and the explicit PATH keep the input's spans; every created
// token carries its template span; `::` is joint then alone, all else alone.
TEST(ArithZeroOne, SpansAndSpacingOfZero) {
  test::Expansion e = expand_source(Derive::Zero, "#[zel_traits = \"zt\"] struct W(u8);");
  const Vec<Token>& t = e.tokens.tokens();
  ASSERT_FALSE(t.empty());
  size_t inputs = 0, path_tokens = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == Token::Kind::Input) {
      ++inputs;
      continue;
    }
    if (t[i].is_ident("zt")) {
      ++path_tokens;
      ASSERT_GE(t[i].span, 0);
      EXPECT_EQ(e.input.at(static_cast<size_t>(t[i].span)).kind, Entry::Kind::Literal);
      continue;
    }
    EXPECT_EQ(t[i].span, test::template_span(t[i])) << i << " " << t[i].text();
    if (t[i].kind == Token::Kind::Punct) {
      bool pair_start = (t[i].text() == ":" && i + 1 < t.size() && t[i + 1].is_punct(':') &&
                         !(i > 0 && t[i - 1].is_punct(':') && t[i - 1].spacing() == Spacing::Joint)) ||
                        (t[i].text() == "-" && i + 1 < t.size() && t[i + 1].is_punct('>'));
      EXPECT_EQ(t[i].spacing(), pair_start ? Spacing::Joint : Spacing::Alone)
          << "punct " << i << " " << t[i].text();
    }
  }
  EXPECT_EQ(inputs, 4u);  // NAME twice, INNER twice
  EXPECT_EQ(path_tokens, 3u);
}

}  // namespace
}  // namespace zel
