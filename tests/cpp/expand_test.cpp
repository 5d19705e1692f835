// One request through the request: newtype recognition, the shape and step
// order each derive follows, and parse errors rendered as compile errors.
#include <gtest/gtest.h>

#include "derive/newtype.h"
#include "support.h"
#include "support/derives.h"
#include "syntax/parser.h"

namespace zel {
namespace {

using test::canonical;
using test::expand_source;
using test::expanded;
using test::kNamedField;
using test::kNotAStr;
using test::kOnlyNewtypes;
using test::wrapped;

std::string inner_of(std::string_view source) {
  return test::on_definition(source, [](const Buffer& b, const TypeDefinition& def) {
    Maybe<TokenStream> inner = newtype_inner(b, def);
    return inner ? print(*inner, &b) : "none";
  });
}

TEST(Newtype, Recognition) {
  struct Case {
    const char* source;
    std::string expected;
  } cases[] = {
      {"struct W(u8);", "u8"},
      {"struct W(pub u8);", "u8"},
      {"struct W(#[doc = \"x\"] pub(crate) u8);", "u8"},
      {"struct W<T>(T);", "T"},
      {"struct W(::core::option::Option<u8>);", ":: core :: option :: Option < u8 >"},
      {"struct W(&'static str);", "& 'static str"},
      {"struct W(u8, u8);", "none"},
      {"struct W();", "none"},
      {"struct W;", "none"},
      {"struct W { a: u8, b: u8 }", "none"},
      {"struct W {}", "none"},
      {"enum W { A(u8) }", "none"},
      {"union W { a: u8 }", "none"},
      {"struct W { value: u8 }", kNamedField},
  };
  for (const Case& c : cases) EXPECT_EQ(inner_of(c.source), c.expected) << c.source;
}

TEST(Newtype, InnerKeepsTheCompilersTokens) {
  Buffer b = test::lex_ok("struct W(Vec<u8>);");
  ParseResult r = parse_type_definition(b);
  ASSERT_TRUE(r.definition);
  Maybe<TokenStream> inner = newtype_inner(b, *r.definition);
  ASSERT_TRUE(inner);
  ASSERT_EQ(inner->size(), 4u);
  for (const Token& t : inner->tokens()) EXPECT_EQ(t.kind, Token::Kind::Input);
}

// The frame's switch decides, per derive, which definitions it takes and
// which of two faults is reported first: the shape, or the path attribute.
TEST(Expand, ShapeAndStepOrder) {
  using D = Derive;
  // The derives that take newtypes only, and check the shape before the path.
  const std::vector<Derive> newtype_only = {D::ZelOps, D::ZelCast, D::Zero,  D::One,
                                            D::Zel,    D::Float,   D::Signed};
  // Those that read the path at all (ZelOps never does).
  const std::vector<Derive> read_path = {D::FromPrimitive, D::ToPrimitive, D::ZelCast, D::Zero,    D::One,
                                         D::Zel,           D::Float,       D::Signed,  D::Unsigned};
  // The enumeration conversions and Unsigned resolve the path before the shape.
  const std::vector<Derive> path_first = {D::FromPrimitive, D::ToPrimitive, D::Unsigned};
  const std::vector<Derive> all_but_unsigned = {
      D::FromPrimitive, D::ToPrimitive, D::ZelOps, D::ZelCast, D::Zero, D::One, D::Zel, D::Float, D::Signed};
  const struct Case {
    const std::vector<Derive>& derives;
    const char* source;
    std::string expected;
  } cases[] = {
      {newtype_only, "struct W;", kOnlyNewtypes},
      {newtype_only, "struct W();", kOnlyNewtypes},
      {newtype_only, "struct W(u8, u8);", kOnlyNewtypes},
      {newtype_only, "struct W(f32, f32);", kOnlyNewtypes},
      {newtype_only, "struct W { a: u8, b: u8 }", kOnlyNewtypes},
      {newtype_only, "struct W {}", kOnlyNewtypes},
      {newtype_only, "enum W { A(u8) }", kOnlyNewtypes},
      {newtype_only, "enum W { A }", kOnlyNewtypes},
      {newtype_only, "union W { v: u8 }", kOnlyNewtypes},
      {newtype_only, "union W { a: u8, b: u16 }", kOnlyNewtypes},
      {all_but_unsigned, "struct W { v: u8 }", kNamedField},
      {all_but_unsigned, "struct S { a: u8 }", kNamedField},
      // A wrong shape and a wrong attribute at once.
      {newtype_only, "#[zel_traits] struct S(u8, u8);", kOnlyNewtypes},
      {newtype_only, "#[zel_traits = 5] enum W { A }", kOnlyNewtypes},
      {newtype_only, "#[zel_traits] struct S { v: u8 }", kNamedField},
      {newtype_only, "#[zel_traits = 5] struct W { v: u8 }", kNamedField},
      {path_first, "#[zel_traits] struct S(u8, u8);", kNotAStr},
      {path_first, "#[zel_traits] struct S { v: u8 }", kNotAStr},
      {path_first, "#[zel_traits] enum E { V(u8) }", kNotAStr},
      {path_first, "#[zel_traits] struct S;", kNotAStr},
      // A right shape with a wrong attribute.
      {read_path, "#[zel_traits] struct S(u8);", kNotAStr},
      {read_path, "#[zel_traits = 5] struct W(f64);", kNotAStr},
  };
  for (const Case& c : cases) {
    for (Derive d : c.derives)
      EXPECT_EQ(expanded(d, c.source), c.expected) << derive_name(d) << ": " << c.source;
  }
}

TEST(Expand, UnsignedAcceptsEveryDefinition) {
  for (const char* source : {"struct S;", "struct S { a: u8 }", "struct S(u8, u16);", "enum E { A(u8), B }",
                             "enum E {}", "union U { a: u8 }"}) {
    std::string name = source[0] == 'e' ? "E" : source[0] == 'u' ? "U" : "S";
    EXPECT_EQ(expanded(Derive::Unsigned, source), wrapped("impl _zel_traits::Unsigned for " + name + " {}"))
        << source;
  }
  EXPECT_EQ(expanded(Derive::Unsigned, "#[zel_traits = \"zt\"] enum E { A { x: u8 } }"),
            canonical("impl zt::Unsigned for E {}"));
}

TEST(Expand, ParseErrorsRenderAsCompileErrors) {
  test::Expansion e = expand_source(Derive::Zero, "struct W(u8); fn extra() {}");
  ASSERT_EQ(e.text.rfind(":: core :: compile_error !", 0), 0u) << e.text;
  const Vec<Token>& t = e.tokens.tokens();
  ASSERT_EQ(t.size() % 10, 0u);
  ASSERT_EQ(t.size(), 10u) << e.text;
  EXPECT_EQ(t[7].kind, Token::Kind::Open);
  EXPECT_EQ(t[7].delimiter(), Delimiter::Brace);
  EXPECT_EQ(t[8].kind, Token::Kind::String);
  EXPECT_FALSE(t[8].text().empty());
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i].span, t[0].span);
  EXPECT_EQ(t[7].span, t[8].span);
  EXPECT_GE(t[0].span, 0);  // points into the input, at the leftover tokens
  for (Derive d : {Derive::FromPrimitive, Derive::ZelOps, Derive::Unsigned, Derive::Float}) {
    EXPECT_EQ(expanded(d, "fn f() {}").rfind(":: core :: compile_error !", 0), 0u);
  }
}

// The path and `!` at the start span, the braces and the message at the end span.
TEST(Expand, RenderUsesStartAndEndSpans) {
  const Buffer input = test::lex_ok("struct W(u8); fn extra() {}");
  for (const ParseError& err : {ParseError{"first", 3, 5}, ParseError{"second", kCallSite, kCallSite}}) {
    TokenStream out = render_parse_error(input, err);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(print(out), canonical("::core::compile_error! { \"" + err.text + "\" }"));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out.tokens()[i].span, err.start) << err.text;
    EXPECT_EQ(out.tokens()[7].span, err.end) << err.text;
    EXPECT_EQ(out.tokens()[8].span, err.end) << err.text;
  }
}

}  // namespace
}  // namespace zel
