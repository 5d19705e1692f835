// `ZelOps` and `Zel`: the emitted impls, where their tokens come from, and
// what the frame does around them (path attribute, newtype shapes).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support.h"

namespace zel {
namespace {

using test::canonical;
using test::expand_source;
using test::expanded;
using test::kNamedField;
using test::kOnlyNewtypes;
using test::wrapped;

/// The five operator impls for `name` over `inner`, written out per operator.
std::string zel_ops_text(const std::string& name, const std::string& inner) {
  const std::pair<const char*, const char*> ops[] = {
      {"Add", "add"}, {"Sub", "sub"}, {"Mul", "mul"}, {"Div", "div"}, {"Rem", "rem"}};
  std::string out;
  for (const auto& [trait_name, method] : ops) {
    const std::string t = trait_name, m = method;
    out += "impl ::core::ops::" + t + " for " + name + " { type Output = Self; #[inline] fn " + m +
           "(self, other: Self) -> Self { " + name + "(<" + inner + " as ::core::ops::" + t + ">::" + m +
           "(self.0, other.0)) } } ";
  }
  return canonical(out);
}

/// Index of the first input identifier spelled `text`.
uint32_t ident_entry(const Buffer& b, std::string_view text) {
  for (uint32_t i = 0; i < b.size(); ++i) {
    if (b.at(i).kind == Entry::Kind::Ident && b.text(i) == text) return i;
  }
  ADD_FAILURE() << "no identifier " << text;
  return UINT32_MAX;
}

size_t input_count(const TokenStream& ts, uint32_t entry) {
  size_t n = 0;
  for (const Token& t : ts.tokens()) n += t.kind == Token::Kind::Input && t.input == entry;
  return n;
}

/// Every token is a re-emitted input entry from `allowed`, or a template
/// token at the call site.
void expect_sources(const TokenStream& ts, std::initializer_list<uint32_t> allowed) {
  for (const Token& t : ts.tokens()) {
    if (t.kind == Token::Kind::Input) {
      bool ok = false;
      for (uint32_t a : allowed) ok = ok || t.input == a;
      EXPECT_TRUE(ok) << "unexpected input entry " << t.input;
    } else {
      EXPECT_EQ(t.span, kCallSite) << "template token `" << t.text << "`";
    }
  }
}

TEST(ArithZelOps, FiveOperatorImplsInOrder) {
  EXPECT_EQ(expanded(Derive::ZelOps, "struct W(u8);"), zel_ops_text("W", "u8"));
  // The inner type is reproduced as written, whatever its shape.
  EXPECT_EQ(expanded(Derive::ZelOps, "pub struct Meters(pub ::core::num::Wrapping<u32>);"),
            zel_ops_text("Meters", "::core::num::Wrapping<u32>"));
  EXPECT_EQ(expanded(Derive::ZelOps, "struct P(r#i64);"), zel_ops_text("P", "r#i64"));
}

TEST(ArithZelOps, NameAndInnerAreTheInputsOwnTokens) {
  test::Expansion e = expand_source(Derive::ZelOps, "struct W(u8);");
  const uint32_t name = ident_entry(e.input, "W"), inner = ident_entry(e.input, "u8");
  // Header and wrapping call of each of the five impls; one inner per impl.
  EXPECT_EQ(input_count(e.tokens, name), 10u);
  EXPECT_EQ(input_count(e.tokens, inner), 5u);
  expect_sources(e.tokens, {name, inner});
}

TEST(ArithZelOps, NeverReadsThePathAttribute) {
  const std::string plain = expanded(Derive::ZelOps, "struct W(u8);");
  EXPECT_EQ(plain, zel_ops_text("W", "u8"));
  for (const char* source : {
           "#[zel_traits = \"x\"] struct W(u8);",
           "#[zel_traits] struct W(u8);",
           "#[zel_traits = 5] struct W(u8);",
           "#[zel_traits(x)] struct W(u8);",
       }) {
    EXPECT_EQ(expanded(Derive::ZelOps, source), plain) << source;
  }
}

TEST(ArithShapes, OnlyOneFieldTupleStructs) {
  const struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"struct W;", kOnlyNewtypes},
      {"struct W();", kOnlyNewtypes},
      {"struct W(u8, u8);", kOnlyNewtypes},
      {"struct W { a: u8, b: u8 }", kOnlyNewtypes},
      {"struct W {}", kOnlyNewtypes},
      {"enum W { A(u8) }", kOnlyNewtypes},
      {"enum W { A }", kOnlyNewtypes},
      {"union W { v: u8 }", kOnlyNewtypes},
      {"union W { a: u8, b: u16 }", kOnlyNewtypes},
      {"struct W { v: u8 }", kNamedField},
      // The shape is checked before the path attribute is read.
      {"#[zel_traits = 5] enum W { A }", kOnlyNewtypes},
      {"#[zel_traits = 5] struct W { v: u8 }", kNamedField},
  };
  for (Derive d : {Derive::ZelOps, Derive::Zel}) {
    for (const Case& c : cases) {
      EXPECT_EQ(expanded(d, c.source), c.expected) << static_cast<int>(d) << ": " << c.source;
    }
  }
}

std::string zel_text(const std::string& path, const std::string& name, const std::string& inner) {
  return "impl " + path + "::Zel for " + name + " { type FromStrRadixErr = <" + inner + " as " + path +
         "::Zel>::FromStrRadixErr; #[inline] fn from_str_radix(s: &str, radix: u32) -> "
         "::core::result::Result<Self, Self::FromStrRadixErr> { <" +
         inner + " as " + path + "::Zel>::from_str_radix(s, radix).map(" + name + ") } }";
}

TEST(ArithZel, FromStrRadixForwarded) {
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
  test::Expansion e = expand_source(Derive::Zel, "#[zel_traits = \"zt\"] struct W(u8);");
  const uint32_t name = ident_entry(e.input, "W"), inner = ident_entry(e.input, "u8");
  // `map(W)` passes the input's own constructor token.
  EXPECT_EQ(input_count(e.tokens, name), 2u);
  EXPECT_EQ(input_count(e.tokens, inner), 2u);
  size_t paths = 0;
  for (Token& t : e.tokens.tokens()) {
    if (t.kind == Token::Kind::Ident && t.text == "zt") {
      ++paths;
      ASSERT_NE(t.span, kCallSite);
      EXPECT_EQ(e.input.at(static_cast<size_t>(t.span)).kind, Entry::Kind::Literal);
      t.span = kCallSite;  // checked; the remaining tokens must be template ones
    }
  }
  EXPECT_EQ(paths, 3u);
  expect_sources(e.tokens, {name, inner});
}

TEST(ArithZel, PathAttributeErrors) {
  EXPECT_EQ(expanded(Derive::Zel, "#[zel_traits = 5] struct W(u8);"),
            "abort: #[zel_traits] attribute value must be a str");
  EXPECT_EQ(expanded(Derive::Zel, "#[zel_traits] struct W(u8);"),
            "abort: #[zel_traits] attribute value must be a str");
}

}  // namespace
}  // namespace zel
