// The trait-library path: the attribute forms it accepts, the span it takes,
// and the wrapping of impls around it.
#include <gtest/gtest.h>

#include "derive/trait_crate.h"
#include "support.h"
#include "syntax/parser.h"

namespace zel {
namespace {

using test::kNotAStr;
using test::wrapped;

// Both fields of the result go into one string, so a table row can check the path and whether it
// was explicit together. An Abort thrown by `from` comes back as "abort: " plus its message, and a
// snippet that does not parse as "parse error". One that does not lex throws out of the test
// instead.
std::string path_of(std::string_view source) {
  return test::on_definition(source, [](const Buffer& b, const TypeDefinition& def) {
    TraitCrate z = TraitCrate::from(b, def);
    return z.ident.text() + (z.is_explicit ? " explicit" : " default");
  });
}

// The first attribute whose path is exactly `zel_traits` decides, and later ones are not looked
// at: "first" followed by `= 5` gives "first explicit", while `= 5` followed by "ok" aborts.
// Escapes are decoded before the identifier check, so `m\x61tch` is rejected as "match". The flag
// records that the attribute was present, not that the name differs: writing out "_zel_traits"
// still counts as explicit.
TEST(TraitCrate, AttributeForms) {
  struct Case {
    const char* source;
    std::string expected;
  } cases[] = {
      {"struct W(u8);", "_zel_traits default"},
      {"#[zel_traits = \"other\"] struct W(u8);", "other explicit"},
      {"#[zel_traits = \"_zel_traits\"] struct W(u8);", "_zel_traits explicit"},
      {"#[zel_traits = r#\"raw\"#] struct W(u8);", "raw explicit"},
      {"#[zel_traits = \"\\x61b\\u{63}\"] struct W(u8);", "abc explicit"},
      {"#[doc = \"x\"] #[zel_traits = \"first\"] #[zel_traits = 5] struct W(u8);", "first explicit"},
      {"#[zel_traits] struct W(u8);", kNotAStr},
      {"#[zel_traits(x)] struct W(u8);", kNotAStr},
      {"#[zel_traits = b\"x\"] struct W(u8);", kNotAStr},
      {"#[zel_traits = 'x'] struct W(u8);", kNotAStr},
      {"#[zel_traits = 5] struct W(u8);", kNotAStr},
      {"#[zel_traits = x] struct W(u8);", kNotAStr},
      {"#[zel_traits = (\"x\")] struct W(u8);", kNotAStr},
      {"#[zel_traits = m!()] struct W(u8);", kNotAStr},
      {"#[zel_traits = 5] #[zel_traits = \"ok\"] struct W(u8);", kNotAStr},
      {"#[zel_traits = \"a::b\"] struct W(u8);", "abort: `\"a::b\"` is not a valid identifier"},
      {"#[zel_traits = \"\"] struct W(u8);", "abort: `\"\"` is not a valid identifier"},
      {"#[zel_traits = \"1x\"] struct W(u8);", "abort: `\"1x\"` is not a valid identifier"},
      // Keywords of any edition cannot start `PATH::Trait`; the path roots and
      // the weak keywords can.
      {"#[zel_traits = \"_\"] struct W(u8);", "abort: `\"_\"` is not a valid identifier"},
      {"#[zel_traits = \"match\"] struct W(u8);", "abort: `\"match\"` is not a valid identifier"},
      {"#[zel_traits = \"async\"] struct W(u8);", "abort: `\"async\"` is not a valid identifier"},
      {"#[zel_traits = \"gen\"] struct W(u8);", "abort: `\"gen\"` is not a valid identifier"},
      {"#[zel_traits = \"Self\"] struct W(u8);", "abort: `\"Self\"` is not a valid identifier"},
      {"#[zel_traits = \"yield\"] struct W(u8);", "abort: `\"yield\"` is not a valid identifier"},
      {"#[zel_traits = \"m\\x61tch\"] struct W(u8);", "abort: `\"match\"` is not a valid identifier"},
      {"#[zel_traits = \"self\"] struct W(u8);", "self explicit"},
      {"#[zel_traits = \"super\"] struct W(u8);", "super explicit"},
      {"#[zel_traits = \"crate\"] struct W(u8);", "crate explicit"},
      {"#[zel_traits = \"union\"] struct W(u8);", "union explicit"},
      {"#[zel_traits = \"r#x\"] struct W(u8);", "abort: `\"r#x\"` is not a valid identifier"},
      {"#[other::zel_traits = \"x\"] struct W(u8);", "_zel_traits default"},
      {"#[::zel_traits = \"x\"] struct W(u8);", "_zel_traits default"},
      {"#[zel_traits::x = \"x\"] struct W(u8);", "_zel_traits default"},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide the rest; the streamed source
  // tells which row it was.
  for (const Case& c : cases) EXPECT_EQ(path_of(c.source), c.expected) << c.source;
}

TEST(TraitCrate, ExplicitIdentTakesTheLiteralsSpan) {
  Buffer b = test::lex_ok("#[zel_traits = \"zt\"] struct W(u8);");
  ParseResult r = parse_type_definition(b);
  ASSERT_TRUE(r.definition);
  TraitCrate z = TraitCrate::from(b, *r.definition);
  // A negative span would turn into a huge index in the cast below, so the test has to stop here.
  ASSERT_GE(z.ident.span, 0);
  // The span is an index into the buffer's entries. Here they begin `#`, `[`, `zel_traits`, `=`,
  // literal, and no other literal follows, so checking the kind pins the span to entry 4.
  EXPECT_EQ(b.at(static_cast<size_t>(z.ident.span)).kind, Entry::Kind::Literal);
  // `b` still holds the attribute, but the empty definition refers to none, so the default path
  // with its call-site span is expected.
  EXPECT_EQ(TraitCrate::from(b, TypeDefinition{}).ident.span, kCallSite);
}

TEST(TraitCrate, WrapExplicitReturnsItsInputUntouched) {
  TokenStream impls;
  impls.input(3);
  impls.ident("x", 7);
  impls.punct(':', Spacing::Joint, 2);
  TraitCrate explicit_path{make_ident("zt", 1), true};
  TokenStream out = explicit_path.wrap(impls);
  ASSERT_EQ(out.size(), impls.size());
  // The size check above must be an ASSERT, because this loop indexes both streams by the same
  // `i`.
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out.tokens()[i].kind, impls.tokens()[i].kind);
    EXPECT_EQ(out.tokens()[i].span, impls.tokens()[i].span);
    EXPECT_EQ(out.tokens()[i].input, impls.tokens()[i].input);
    EXPECT_EQ(out.tokens()[i].text(), impls.tokens()[i].text());
  }
}

TEST(TraitCrate, DefaultWrapsInAnonymousConst) {
  TraitCrate default_path{make_ident("_zel_traits", kCallSite), false};
  const Quote impl("impl X for Y {}");
  TokenStream out = default_path.wrap(impl({}));
  EXPECT_EQ(print(out), wrapped("impl X for Y {}"));
  // The text comparison says nothing about spans. `template_span` gives the mixed site to `x` and
  // `y` but not to `X` and `Y`, so the call site is expected throughout.
  for (const Token& t : out.tokens()) EXPECT_EQ(t.span, kCallSite);
}

}  // namespace
}  // namespace zel
