// Quasi-quoting: the spacing rule, repetitions, and misuse as an internal error.
#include <gtest/gtest.h>

#include "support.h"

namespace zel {
namespace {

// The printed expansion of the template `source`, which must outlive the
// tokens that view its text: so a template is never a temporary.
std::string quoted(Str source, std::initializer_list<Quote::Arg> args = {}) {
  const Quote q(source);
  return print(q(args));
}

TEST(Quote, SpacingRuleAndRepetition) {
  EXPECT_EQ(quoted("a::b -> c => d == e >::f <g> #[x] &self |x| x; y: z >= 0"),
            "a :: b -> c => d == e > :: f < g > # [x] & self | x | x ; y : z >= 0");
  TokenStream one = ident_stream("one");
  Vec<TokenStream> list{ident_stream("a"), ident_stream("b"), ident_stream("c")};
  EXPECT_EQ(quoted("#(f(#item, #one)),*", {{"item", list}, {"one", one}}),
            "f (a , one) , f (b , one) , f (c , one)");
  EXPECT_EQ(quoted("[#(#item)*]", {{"item", Vec<TokenStream>{}}}), "[]");
  // A list of single tokens repeats alongside a list of streams.
  Vec<Token> tokens{make_ident("x", kCallSite), make_ident("y", kCallSite), make_ident("z", kCallSite)};
  EXPECT_EQ(quoted("#(#t = #item;)*", {{"t", tokens}, {"item", list}}), "x = a ; y = b ; z = c ;");
  EXPECT_EQ(quoted("[#(#t)*]", {{"t", Vec<Token>{}}}), "[]");
}

TEST(Quote, MisuseIsAnInternalError) {
  TokenStream one = ident_stream("one");
  Vec<TokenStream> two{one, one}, three{one, one, one};
  const Token t = make_ident("t", kCallSite);
  Vec<Token> three_tokens{t, t, t};
  auto fails = [](auto&& f) {
    try {
      f();
    } catch (const Abort& a) {
      return Str(a.message).starts_with("zel_derive internal error");
    }
    return false;
  };
  EXPECT_TRUE(fails([&] { quoted("#missing"); }));
  EXPECT_TRUE(fails([&] { quoted("#(#one)*", {{"one", one}}); }));
  EXPECT_TRUE(fails([&] { quoted("#(#a #b)*", {{"a", two}, {"b", three}}); }));
  EXPECT_TRUE(fails([&] { quoted("#(#a #b)*", {{"a", two}, {"b", three_tokens}}); }));
  EXPECT_TRUE(fails([&] { quoted("#list", {{"list", two}}); }));
  EXPECT_TRUE(fails([&] { quoted("#list", {{"list", three_tokens}}); }));
  EXPECT_TRUE(fails([&] { Quote("#(x)"); }));
}

}  // namespace
}  // namespace zel
