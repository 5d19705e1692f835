// `Float`: each method's emitted text per shape, the method order, token
// counts that catch a wrong shape anywhere in the table, and the path.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "float/methods.h"
#include "support.h"

namespace zel {
namespace {

using test::canonical;
using test::expand_source;
using test::expanded;

// Naming the path explicitly gives an impl without the surrounding `const` block, which is the
// form `methods_of` needs. The string is also the only literal in this input, and the token count
// test relies on that.
constexpr const char* kExplicit = "#[zel_traits = \"fp\"] struct W(f64);";

/// One emitted method: its name and its printed text.
struct Method {
  std::string name;
  std::string text;
};

/// Splits the body of the (single, unwrapped) `impl ... { ... }` at each
/// top-level `#` of a method's attribute.
std::vector<Method> methods_of(const test::Expansion& e) {
  // The first brace group in the stream is taken for the impl's body, so wrapped output would be
  // split at the wrong place.
  const Vec<Token>& ts = e.tokens.tokens();
  size_t i = 0;
  while (i < ts.size() && !(ts[i].is(Token::Kind::Open) && ts[i].delimiter() == Delimiter::Brace)) ++i;
  std::vector<Method> out;
  std::vector<TokenStream> chunks;
  int depth = 0;
  // The first `++i` steps over the opening brace. From there, depth 0 means directly inside the
  // body, and a closing token at that depth is the impl's own brace.
  for (++i; i < ts.size(); ++i) {
    const Token& t = ts[i];
    if (t.kind == Token::Kind::Close && depth == 0) break;
    // A `#` at depth 0 starts a new chunk, so this works only while each method carries a single
    // attribute. With two, one method would be split into two chunks.
    if (depth == 0 && t.is_punct('#')) chunks.emplace_back();
    if (chunks.empty()) {
      ADD_FAILURE() << "impl body does not start with an attribute";
      return out;
    }
    chunks.back().push(t);
    // Every kind of delimiter is counted, not just braces, so tokens in parameter lists and
    // attributes also lie deeper than 0.
    if (t.kind == Token::Kind::Open) ++depth;
    if (t.kind == Token::Kind::Close) --depth;
  }
  for (const TokenStream& c : chunks) {
    Method m;
    const Vec<Token>& ct = c.tokens();
    // The bound is written as `k + 1 < size` because the name is read from the token after `fn`.
    // It also holds up for an empty chunk, where `size - 1` would wrap around.
    for (size_t k = 0; k + 1 < ct.size(); ++k) {
      if (ct[k].is_ident("fn")) {
        m.name = to_std(ct[k + 1].text());
        break;
      }
    }
    // The input is needed for printing, since tokens copied from it, such as the type's name, are
    // stored as indexes.
    m.text = print(c, &e.input);
    out.push_back(std::move(m));
  }
  return out;
}

/// The printed text before the first brace.
std::string header_of(const std::string& text) { return text.substr(0, text.find(" {")); }

TEST(FloatMethods, TextOfEachShape) {
  const struct Case {
    const char* name;
    const char* rust;
  } cases[] = {
      // constant
      {"nan", "#[inline] fn nan() -> Self { W(<f64 as fp::Float>::nan()) }"},
      {"min_positive_value",
       "#[inline] fn min_positive_value() -> Self { W(<f64 as fp::Float>::min_positive_value()) }"},
      {"epsilon", "#[inline] fn epsilon() -> Self { W(<f64 as fp::Float>::epsilon()) }"},
      // test
      {"is_nan", "#[inline] fn is_nan(self) -> bool { <f64 as fp::Float>::is_nan(self.0) }"},
      {"is_sign_negative",
       "#[inline] fn is_sign_negative(self) -> bool { <f64 as fp::Float>::is_sign_negative(self.0) }"},
      // classify
      {"classify",
       "#[inline] fn classify(self) -> ::core::num::FpCategory { <f64 as fp::Float>::classify(self.0) }"},
      // map
      {"floor", "#[inline] fn floor(self) -> Self { W(<f64 as fp::Float>::floor(self.0)) }"},
      {"recip", "#[inline] fn recip(self) -> Self { W(<f64 as fp::Float>::recip(self.0)) }"},
      {"to_radians", "#[inline] fn to_radians(self) -> Self { W(<f64 as fp::Float>::to_radians(self.0)) }"},
      // map with other
      {"max", "#[inline] fn max(self, other: Self) -> Self { W(<f64 as fp::Float>::max(self.0, other.0)) }"},
      {"atan2",
       "#[inline] fn atan2(self, other: Self) -> Self { W(<f64 as fp::Float>::atan2(self.0, other.0)) }"},
      // the one-method shapes
      {"mul_add",
       "#[inline] fn mul_add(self, a: Self, b: Self) -> Self { W(<f64 as fp::Float>::mul_add(self.0, a.0, "
       "b.0)) }"},
      // The exponent is a plain `i32` and passes unchanged.
      {"powi", "#[inline] fn powi(self, n: i32) -> Self { W(<f64 as fp::Float>::powi(self.0, n)) }"},
      {"powf", "#[inline] fn powf(self, n: Self) -> Self { W(<f64 as fp::Float>::powf(self.0, n.0)) }"},
      {"log", "#[inline] fn log(self, base: Self) -> Self { W(<f64 as fp::Float>::log(self.0, base.0)) }"},
      // Both halves are bound, then each is wrapped.
      {"sin_cos",
       "#[inline] fn sin_cos(self) -> (Self, Self) { let (x, y) = <f64 as fp::Float>::sin_cos(self.0); "
       "(W(x), W(y)) }"},
      {"integer_decode",
       "#[inline] fn integer_decode(self) -> (u64, i16, i8) { <f64 as fp::Float>::integer_decode(self.0) }"},
  };
  test::Expansion e = expand_source(Derive::Float, kExplicit);
  std::map<std::string, std::string> by_name;
  // A repeated name would overwrite the earlier text unnoticed here. The test of names in order
  // catches that instead.
  for (const Method& m : methods_of(e)) by_name[m.name] = m.text;
  for (const Case& c : cases) {
    // The name is checked first because `by_name[...]` would insert an empty text for a missing
    // method.
    ASSERT_EQ(by_name.count(c.name), 1u) << c.name;
    EXPECT_EQ(by_name[c.name], canonical(c.rust)) << c.name;
  }
}

TEST(FloatMethods, AllNamesInOrder) {
  // Every method of the table, once each, in the table's order; the trait
  // has 57 (tests/float.rs checks the names against it).
  std::vector<std::string> expected;
  for (const FloatMethod& m : kFloatMethods) expected.emplace_back(m.name);
  ASSERT_EQ(expected.size(), 57u);
  // A set drops repeats, so equal sizes mean that no name occurs twice in the table.
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), expected.size());
  std::vector<std::string> names;
  for (const Method& m : methods_of(expand_source(Derive::Float, kExplicit))) names.push_back(m.name);
  EXPECT_EQ(names, expected);
}

TEST(FloatImpl, TokenCounts) {
  test::Expansion e = expand_source(Derive::Float, kExplicit);
  const Vec<Token>& ts = e.tokens.tokens();
  // `UINT32_MAX` stands for "not found", a value no token index of this short input can reach. The
  // loop then records where `W`, `f64` and the path's literal lie in the input.
  uint32_t name = UINT32_MAX, inner = UINT32_MAX, literal = UINT32_MAX;
  for (uint32_t i = 0; i < e.input.size(); ++i) {
    if (e.input.text(i) == "W") name = i;
    if (e.input.text(i) == "f64") inner = i;
    if (e.input.at(i).kind == Entry::Kind::Literal) literal = i;
  }
  size_t inlines = 0, receivers = 0, fields = 0, names = 0, inners = 0, paths = 0;
  for (size_t i = 0; i < ts.size(); ++i) {
    const Token& t = ts[i];
    const Token* next = i + 1 < ts.size() ? &ts[i + 1] : nullptr;
    if (t.is_punct('#') && next && next->kind == Token::Kind::Open && i + 2 < ts.size() &&
        ts[i + 2].is_ident("inline")) {
      ++inlines;
    }
    // `fn METHOD(self` : a receiver in a parameter list.
    if (t.is_ident("self") && i >= 3 && ts[i - 1].kind == Token::Kind::Open && ts[i - 3].is_ident("fn")) {
      ++receivers;
    }
    if (t.is_punct('.') && next && next->kind == Token::Kind::Literal && next->text() == "0") ++fields;
    if (t.kind == Token::Kind::Input) {
      names += t.input == name;
      inners += t.input == inner;
      // The type's name and its inner type are the only tokens that may be taken from the input.
      EXPECT_TRUE(t.input == name || t.input == inner) << t.input;
    } else if (t.is_ident("fp")) {
      ++paths;
      // `fp` is made from the attribute's string, so it carries the position of that literal,
      // where an error about the path can then point.
      EXPECT_EQ(t.span, static_cast<Span>(literal));
    } else {
      EXPECT_EQ(t.span, test::template_span(t)) << "template token `" << t.text() << "`";
    }
  }
  EXPECT_EQ(inlines, 57u);
  EXPECT_EQ(receivers, 49u);  // every method but the eight constants
  // There are 49 `self.0`, one per receiver, and nine fields of further arguments: two in
  // `mul_add`, one each in `powf` and `log`, and five in the methods taking `other`. The exponent
  // of `powi` adds none, as it is a plain integer.
  EXPECT_EQ(fields, 58u);
  EXPECT_EQ(names, 51u);  // header, 48 wrapping calls, both halves of sin_cos
  EXPECT_EQ(inners, 57u);
  EXPECT_EQ(paths, 58u);  // header and one qualified call per method
}

TEST(FloatImpl, DefaultPathIsWrapped) {
  // The explicit `_zel_traits` spells the same impl, unwrapped.
  const std::string impl = expanded(Derive::Float, "#[zel_traits = \"_zel_traits\"] struct W(f64);");
  // The wrapped form below is built from this text, so a fault in the impl would appear on both
  // sides and go unnoticed. Checking the header first guards against comparing two equally wrong
  // or empty texts.
  ASSERT_EQ(header_of(impl), canonical("impl _zel_traits::Float for W"));
  EXPECT_EQ(expanded(Derive::Float, "struct W(f64);"),
            canonical("#[allow(non_upper_case_globals, unused_qualifications)] const _: () = { "
                      "#[allow(clippy::useless_attribute)] #[allow(rust_2018_idioms)] "
                      "extern crate zel_traits as _zel_traits; " +
                      impl + " };"));
}

TEST(FloatImpl, ExplicitPathIsNotWrapped) {
  // With an explicit path there is nothing to import, so neither `extern crate` nor the alias
  // `_zel_traits` may appear.
  const std::string text = expanded(Derive::Float, kExplicit);
  EXPECT_EQ(header_of(text), canonical("impl fp::Float for W"));
  EXPECT_EQ(text.find("extern"), std::string::npos);
  EXPECT_EQ(text.find("_zel_traits"), std::string::npos);
}

TEST(FloatImpl, InnerAsWritten) {
  // The inner type is a path of several tokens, and the whole of `crate::Real` must be carried
  // over. The field's `pub` is not part of the type and must not end up between the angle
  // brackets.
  test::Expansion e = expand_source(Derive::Float, "#[zel_traits = \"fp\"] pub struct Len(pub crate::Real);");
  const std::vector<Method> methods = methods_of(e);
  ASSERT_EQ(methods.size(), 57u);
  EXPECT_EQ(methods[0].text,
            canonical("#[inline] fn nan() -> Self { Len(<crate::Real as fp::Float>::nan()) }"));
}

}  // namespace
}  // namespace zel
