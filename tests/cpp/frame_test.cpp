// The frame: path resolution, wrapping, newtype recognition, step orders,
// parse-error rendering, and the first generators token for token.
#include <gtest/gtest.h>

#include "frame/newtype.h"
#include "frame/zel_traits.h"
#include "support.h"
#include "tokens/parser.h"

namespace zel {
namespace {

using test::canonical;
using test::expand_source;
using test::expanded;
using test::kNamedField;
using test::kNotAStr;
using test::kOnlyNewtypes;
using test::wrapped;

// Checks the steps shared by the derives, first one at a time and then through whole expansions.
// The helpers path_of and inner_of lex and parse a source, run a single step and flatten its
// outcome, including a parse failure or a thrown Abort, into one string, so that a table can list
// good and bad inputs side by side. The FrameEntry tests run complete derives and look at text,
// spans and punctuation spacing. The Quote tests cover the template engine that builds token
// streams, both its output and its response to misuse.
std::string path_of(std::string_view source) {
  Buffer b = test::lex_ok(source);
  ParseResult r = parse_type_definition(b);
  if (!r.definition) return "parse error";
  try {
    ZelTraits z = ZelTraits::from(b, *r.definition);
    return z.ident.text + (z.is_explicit ? " explicit" : " default");
  } catch (const Abort& a) {
    return "abort: " + a.message;
  }
}

TEST(FrameZelTraits, AttributeForms) {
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
      {"#[other::zel_traits = \"x\"] struct W(u8);", "_zel_traits default"},
      {"#[::zel_traits = \"x\"] struct W(u8);", "_zel_traits default"},
      {"#[zel_traits::x = \"x\"] struct W(u8);", "_zel_traits default"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_of(c.source), c.expected) << c.source;
}

TEST(FrameZelTraits, ExplicitIdentTakesTheLiteralsSpan) {
  Buffer b = test::lex_ok("#[zel_traits = \"zt\"] struct W(u8);");
  ParseResult r = parse_type_definition(b);
  ASSERT_TRUE(r.definition);
  ZelTraits z = ZelTraits::from(b, *r.definition);
  // A span is usable as an index into the buffer only when it is not negative, so this must hold
  // before the cast to size_t.
  ASSERT_GE(z.ident.span, 0);
  EXPECT_EQ(b.at(static_cast<size_t>(z.ident.span)).kind, Entry::Kind::Literal);
  // A definition without attributes falls back to the default path, which has no place in the
  // input to point to.
  EXPECT_EQ(ZelTraits::from(b, TypeDefinition{}).ident.span, kCallSite);
}

TEST(FrameZelTraits, WrapExplicitReturnsItsInputUntouched) {
  // Three different kinds of token with distinct spans, so that a rebuilt, reordered or respanned
  // stream would differ somewhere. The spans need no real buffer, because nothing looks them up.
  TokenStream impls;
  impls.input(3);
  impls.ident("x", 7);
  impls.punct(':', Spacing::Joint, 2);
  ZelTraits explicit_path{make_ident("zt", 1), true};
  TokenStream out = explicit_path.wrap(impls);
  // Equal sizes rule out added wrapper tokens and keep the indexing in the loop within both
  // streams.
  ASSERT_EQ(out.size(), impls.size());
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out.tokens()[i].kind, impls.tokens()[i].kind);
    EXPECT_EQ(out.tokens()[i].span, impls.tokens()[i].span);
    EXPECT_EQ(out.tokens()[i].input, impls.tokens()[i].input);
    EXPECT_EQ(out.tokens()[i].text, impls.tokens()[i].text);
  }
}

TEST(FrameZelTraits, DefaultWrapsInAnonymousConst) {
  ZelTraits default_path{make_ident("_zel_traits", kCallSite), false};
  TokenStream out = default_path.wrap(Quote("impl X for Y {}")({}));
  EXPECT_EQ(print(out), wrapped("impl X for Y {}"));
  // Both the wrapper and the quoted impl consist of template tokens, and the default path was made
  // with the call site, so no other span may appear.
  for (const Token& t : out.tokens()) EXPECT_EQ(t.span, kCallSite);
}

// Does for newtype_inner what path_of does for the path. An empty optional becomes "none", which
// keeps "not a newtype" apart from an abort. The buffer goes to print because the returned tokens
// point into it.
std::string inner_of(std::string_view source) {
  Buffer b = test::lex_ok(source);
  ParseResult r = parse_type_definition(b);
  if (!r.definition) return "parse error";
  try {
    std::optional<TokenStream> inner = newtype_inner(b, *r.definition);
    return inner ? print(*inner, &b) : "none";
  } catch (const Abort& a) {
    return "abort: " + a.message;
  }
}

// A tuple struct with exactly one field yields that field's type, without its attributes or
// visibility. Other shapes yield "none" and leave the reaction to the caller. The exception is a
// struct with exactly one named field, which aborts with its own message; two named fields, or a
// union with one, still give "none".
TEST(FrameNewtype, Recognition) {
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

TEST(FrameNewtype, InnerKeepsTheCompilersTokens) {
  Buffer b = test::lex_ok("struct W(Vec<u8>);");
  ParseResult r = parse_type_definition(b);
  ASSERT_TRUE(r.definition);
  std::optional<TokenStream> inner = newtype_inner(b, *r.definition);
  ASSERT_TRUE(inner);
  // `Vec`, `<`, `u8` and `>` make four tokens. Each must be of kind Input, a reference into the
  // buffer, and not a newly created token with the same text.
  ASSERT_EQ(inner->size(), 4u);
  for (const Token& t : inner->tokens()) EXPECT_EQ(t.kind, Token::Kind::Input);
}

// Which message wins when a definition is wrong in two ways.
TEST(FrameEntry, StepOrders) {
  // Wrong twice: the attribute has no value and the struct has two fields. FromPrimitive,
  // ToPrimitive and Unsigned report the attribute, so they resolve the path first; the other seven
  // report the shape, so they look for the newtype first.
  const char* no_newtype_bad_attr = "#[zel_traits] struct S(u8, u8);";
  // The same attribute fault combined with a single named field, so the competing message is the
  // one for named fields. The split between the derives stays the same.
  const char* named_bad_attr = "#[zel_traits] struct S { v: u8 }";
  // Has no attribute, so only the shape can be at fault. It shows that FromPrimitive and
  // ToPrimitive have a message of their own, which names the type, where Zero and Signed use the
  // general one.
  const char* union_def = "union U { a: u8 }";
  struct Case {
    Derive derive;
    const char* source;
    std::string expected;
  } cases[] = {
      {Derive::FromPrimitive, no_newtype_bad_attr, kNotAStr},
      {Derive::ToPrimitive, no_newtype_bad_attr, kNotAStr},
      {Derive::Unsigned, no_newtype_bad_attr, kNotAStr},
      {Derive::ZelOps, no_newtype_bad_attr, kOnlyNewtypes},
      {Derive::ZelCast, no_newtype_bad_attr, kOnlyNewtypes},
      {Derive::Zero, no_newtype_bad_attr, kOnlyNewtypes},
      {Derive::One, no_newtype_bad_attr, kOnlyNewtypes},
      {Derive::Zel, no_newtype_bad_attr, kOnlyNewtypes},
      {Derive::Float, no_newtype_bad_attr, kOnlyNewtypes},
      {Derive::Signed, no_newtype_bad_attr, kOnlyNewtypes},
      {Derive::FromPrimitive, named_bad_attr, kNotAStr},
      {Derive::ToPrimitive, named_bad_attr, kNotAStr},
      {Derive::Unsigned, named_bad_attr, kNotAStr},
      {Derive::ZelOps, named_bad_attr, kNamedField},
      {Derive::ZelCast, named_bad_attr, kNamedField},
      {Derive::Zero, named_bad_attr, kNamedField},
      {Derive::One, named_bad_attr, kNamedField},
      {Derive::Zel, named_bad_attr, kNamedField},
      {Derive::Float, named_bad_attr, kNamedField},
      {Derive::Signed, named_bad_attr, kNamedField},
      {Derive::FromPrimitive, "struct S { v: u8 }", kNamedField},
      {Derive::ToPrimitive, "struct S { v: u8 }", kNamedField},
      {Derive::Zero, union_def, kOnlyNewtypes},
      {Derive::Signed, union_def, kOnlyNewtypes},
      {Derive::FromPrimitive, union_def,
       "abort: `FromPrimitive` can be applied only to enums and newtypes, U is neither"},
      {Derive::ToPrimitive, union_def,
       "abort: `ToPrimitive` can be applied only to enums and newtypes, U is neither"},
  };
  for (const Case& c : cases) {
    // The enum is cast to int so that a failure can print which derive was running.
    EXPECT_EQ(expanded(c.derive, c.source), c.expected) << static_cast<int>(c.derive) << " " << c.source;
  }
}

// Unsigned emits an empty impl and needs nothing from the fields, so unit structs, empty enums and
// unions all pass. The expected header holds the bare type name, also for the generic struct.
TEST(FrameEntry, UnsignedAcceptsEveryDefinition) {
  for (const char* source : {"struct S;", "struct S { a: u8 }", "struct S(u8, u16);", "enum E { A(u8), B }",
                             "enum E {}", "union U { a: u8 }", "struct S<T: Copy>(T) where T: Clone;"}) {
    // The type name is derived from the first letter of the keyword: `e` for enum gives E, `u` for
    // union gives U, anything else S. A new source must follow this naming and must not begin with
    // an attribute.
    std::string name = source[0] == 'e' ? "E" : source[0] == 'u' ? "U" : "S";
    EXPECT_EQ(expanded(Derive::Unsigned, source), wrapped("impl _zel_traits::Unsigned for " + name + " {}"))
        << source;
  }
  // Kept out of the loop because an explicit path gives an unwrapped impl.
  EXPECT_EQ(expanded(Derive::Unsigned, "#[zel_traits = \"zt\"] enum E { A { x: u8 } }"),
            canonical("impl zt::Unsigned for E {}"));
}

TEST(FrameEntry, ZeroAndOneTokenForToken) {
  // Shows both directions: zero() wraps the inner result in `Meters(...)`, while is_zero passes
  // `&self.0` and returns the bool as it is.
  EXPECT_EQ(
      expanded(Derive::Zero, "struct Meters(f64);"),
      wrapped("impl _zel_traits::Zero for Meters { "
              "#[inline] fn zero() -> Self { Meters(<f64 as _zel_traits::Zero>::zero()) } "
              "#[inline] fn is_zero(&self) -> bool { <f64 as _zel_traits::Zero>::is_zero(&self.0) } }"));
  // The inner type starts with `::` and has generic arguments of its own, and it must be copied
  // whole into each `<... as zt::One>`. The visibility, the type parameter list and the where
  // clause do not appear in the output.
  EXPECT_EQ(
      expanded(Derive::One,
               "#[zel_traits = \"zt\"] pub struct W<T>(pub ::core::num::Wrapping<T>) where T: Copy;"),
      canonical(
          "impl zt::One for W { "
          "#[inline] fn one() -> Self { W(<::core::num::Wrapping<T> as zt::One>::one()) } "
          "#[inline] fn is_one(&self) -> bool { <::core::num::Wrapping<T> as zt::One>::is_one(&self.0) } }"));
}

// These methods take `&self` and `&Self`, so the inner calls receive `&self.0` and `&other.0`.
// Results of type Self are wrapped again, and the two bool results are returned directly.
TEST(FrameEntry, SignedTokenForToken) {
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
// token carries the call site; `::` is joint then alone, all else alone.
TEST(FrameEntry, SpansAndSpacingOfZero) {
  test::Expansion e = expand_source(Derive::Zero, "#[zel_traits = \"zt\"] struct W(u8);");
  const std::vector<Token>& t = e.tokens.tokens();
  ASSERT_FALSE(t.empty());
  size_t inputs = 0, path_tokens = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == Token::Kind::Input) {
      ++inputs;
      continue;
    }
    // Tested before the call-site check, because the explicit path is the one created identifier
    // whose span points into the input.
    if (t[i].is_ident("zt")) {
      ++path_tokens;
      ASSERT_GE(t[i].span, 0);
      EXPECT_EQ(e.input.at(static_cast<size_t>(t[i].span)).kind, Entry::Kind::Literal);
      continue;
    }
    EXPECT_EQ(t[i].span, kCallSite) << i << " " << t[i].text;
    if (t[i].kind == Token::Kind::Punct) {
      // A colon starts a pair when another colon follows and the one before it is not already
      // joint. In `::` the first colon therefore expects flag 1 and the second flag 0. The `-` of
      // `->` is joint as well.
      bool pair_start = (t[i].text == ":" && i + 1 < t.size() && t[i + 1].is_punct(':') &&
                         !(i > 0 && t[i - 1].is_punct(':') && t[i - 1].flag == 1)) ||
                        (t[i].text == "-" && i + 1 < t.size() && t[i + 1].is_punct('>'));
      EXPECT_EQ(t[i].flag, pair_start ? 1 : 0) << "punct " << i << " " << t[i].text;
    }
  }
  EXPECT_EQ(inputs, 4u);  // NAME twice, INNER twice
  // The path occurs once in the impl header and once in the qualified call of each of the two
  // methods.
  EXPECT_EQ(path_tokens, 3u);
}

TEST(FrameEntry, ParseErrorsRenderAsCompileErrors) {
  // The struct itself is valid; the function after it is what makes parsing fail.
  test::Expansion e = expand_source(Derive::Zero, "struct W(u8); fn extra() {}");
  ASSERT_EQ(e.text.rfind(":: core :: compile_error !", 0), 0u) << e.text;
  const std::vector<Token>& t = e.tokens.tokens();
  // Each error renders as ten tokens: `:`, `:`, `core`, `:`, `:`, `compile_error` and `!` at 0 to
  // 6, the brace at 7, the message at 8 and the closing brace at 9. A size of 10 therefore means
  // exactly one error.
  ASSERT_EQ(t.size() % 10, 0u);
  ASSERT_EQ(t.size(), 10u) << e.text;
  EXPECT_EQ(t[7].kind, Token::Kind::Open);
  EXPECT_EQ(t[7].flag, static_cast<uint8_t>(Delimiter::Brace));
  EXPECT_EQ(t[8].kind, Token::Kind::String);
  EXPECT_FALSE(t[8].text.empty());
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i].span, t[0].span);
  EXPECT_EQ(t[7].span, t[8].span);
  EXPECT_GE(t[0].span, 0);  // points into the input, at the leftover tokens
  // These derives cover the different step orders, and Unsigned accepts any definition, yet all
  // give the compile error: parsing comes before any of their own steps.
  for (Derive d : {Derive::FromPrimitive, Derive::ZelOps, Derive::Unsigned, Derive::Float}) {
    EXPECT_EQ(expanded(d, "fn f() {}").rfind(":: core :: compile_error !", 0), 0u);
  }
}

TEST(FrameEntry, RenderUsesStartAndEndSpans) {
  // Start and end differ in the first error, so swapping them would be noticed. The second has no
  // position and must keep the call site throughout.
  ParseError err{{{"first", 3, 5}, {"second", kCallSite, kCallSite}}};
  TokenStream out = render_parse_error(err);
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(print(out),
            canonical("::core::compile_error! { \"first\" } ::core::compile_error! { \"second\" }"));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out.tokens()[i].span, 3);
  EXPECT_EQ(out.tokens()[7].span, 5);
  EXPECT_EQ(out.tokens()[8].span, 5);
  // The second invocation begins at index 10, so 10 to 16 are its path and `!`, 17 its brace and
  // 18 its message.
  for (int i = 10; i < 19; ++i) EXPECT_EQ(out.tokens()[i].span, kCallSite);
}

TEST(Quote, SpacingRuleAndRepetition) {
  // Operators such as `::`, `->`, `=>`, `==` and `>=` stay together, but `>::f` splits into `>`
  // and `::`. A `#` before `[` is plain punctuation, not a placeholder.
  EXPECT_EQ(print(Quote("a::b -> c => d == e >::f <g> #[x] &self |x| x; y: z >= 0")({})),
            "a :: b -> c => d == e > :: f < g > # [x] & self | x | x ; y : z >= 0");
  TokenStream one = ident_stream("one");
  std::vector<TokenStream> list{ident_stream("a"), ident_stream("b"), ident_stream("c")};
  // The list sets the number of rounds, here three, and the single stream `one` is repeated in
  // each. The comma goes between rounds and not after the last.
  EXPECT_EQ(print(Quote("#(f(#item, #one)),*")({{"item", list}, {"one", one}})),
            "f (a , one) , f (b , one) , f (c , one)");
  // An empty list gives no rounds and is not an error.
  EXPECT_EQ(print(Quote("[#(#item)*]")({{"item", std::vector<TokenStream>{}}})), "[]");
}

TEST(Quote, MisuseIsAnInternalError) {
  TokenStream one = ident_stream("one");
  std::vector<TokenStream> two{one, one}, three{one, one, one};
  // True only for an Abort whose message starts with the internal-error prefix. A call that
  // returns normally gives false, and other exceptions pass through.
  auto fails = [](auto&& f) {
    try {
      f();
    } catch (const Abort& a) {
      return a.message.rfind("zel_derive internal error", 0) == 0;
    }
    return false;
  };
  // In order: a placeholder without a binding, a repetition with no list to set its length, lists
  // of lengths 2 and 3 in one repetition, and a list used outside a repetition.
  EXPECT_TRUE(fails([&] { Quote("#missing")({}); }));
  EXPECT_TRUE(fails([&] { Quote("#(#one)*")({{"one", one}}); }));
  EXPECT_TRUE(fails([&] { Quote("#(#a #b)*")({{"a", two}, {"b", three}}); }));
  EXPECT_TRUE(fails([&] { Quote("#list")({{"list", two}}); }));
  // An unfinished repetition, without its `*`, is rejected from the template alone, before any
  // bindings are supplied.
  EXPECT_TRUE(fails([&] { Quote("#(x)"); }));
}

}  // namespace
}  // namespace zel
