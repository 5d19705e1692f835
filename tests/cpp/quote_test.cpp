// Quasi-quoting: the template reader against the full lexer, the spacing
// rule, repetitions, and misuse as an internal error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"

namespace zel {
namespace {

// The printed expansion of the template `source`, which must outlive the
// tokens that view its text: so a template is never a temporary.
std::string quoted(Str source, std::initializer_list<Quote::Arg> args = {}) {
  const Quote q(source);
  return print(q(args));
}

// Every field of every token, one word each: kind and flag numbers, the
// text, and the span when it is not the call site's.
std::string dump(const TokenStream& s) {
  std::string out;
  for (const Token& t : s.tokens()) {
    if (!out.empty()) out += ' ';
    out += std::to_string(static_cast<int>(t.kind)) + "/" + std::to_string(t.flag) + ":" + to_std(t.text());
    if (t.span != kCallSite) out += "@" + std::to_string(t.span);
  }
  return out;
}

// `n` copies of `x`.
template <class T>
Vec<T> copies(const T& x, size_t n) {
  Vec<T> out;
  for (size_t i = 0; i < n; ++i) out.push_back(x);
  return out;
}

// What the reader makes of `tmpl`, with `#x` bound to `x` and the list `#l`
// to `l0 l1 l2`, and what the full lexer and the template spacing make of
// `rust`, which is that expansion written out.
void expect_reads_as(const std::string& tmpl, const std::string& rust) {
  static const TokenStream one = ident_stream("x");
  static const Vec<TokenStream> list = ident_streams({"l0", "l1", "l2"});
  std::string read;
  try {
    const Quote q(tmpl);
    read = dump(q({{"x", one}, {"l", list}}));
  } catch (const Abort& a) {
    read = "abort: " + to_std(a.message);
  }
  const Buffer lexed = test::lex_ok(rust);
  EXPECT_EQ(read, dump(test::template_tokens(lexed))) << "template: " << tmpl << "\nrust: " << rust;
}

TEST(Quote, ReadsAsTheLexerDoes) {
  struct Case {
    std::string tmpl;
    std::string rust;  // when it differs from the template
  };
  const Case cases[] = {
      {"a::b -> c => d == e >= f <g> x.0, y.0; &self |x| *x", ""},
      {"a::=>==>=->b :=: =-> ->>", ""},
      {"! ~ + - * / % ^ & | @ . , ; : # $ ?", ""},
      {"!~+-*/%^&|@.,;:#$?", ""},
      {"#[inline] fn f(&self) -> bool { <T as ::core::ops::Add>::add(self.0) }", ""},
      {"#![a] # [b] # x ## {}", ""},
      {"_ _a A9 Self self crate impl r b c br", ""},
      {"0 1 42 007 0..n 1..=2 x.0.max(1)", ""},
      {"( [ { } ] ) ([{}])", ""},
      {"\ta\r\n b\n ", ""},
      {"", ""},
      {"fn #x() -> #x::y { #x }", "fn x() -> x::y { x }"},
      {":#x=#x", ": x = x"},
      {"#(#l),*", "l0, l1, l2"},
      {"#( #l ) , *", "l0, l1, l2"},
      {"[#(#l: #x;)*]", "[l0: x; l1: x; l2: x;]"},
      {"#(#l=)=*>", "l0 = = l1 = = l2 = >"},
      {"#(#l)**", "l0 l1 l2 *"},
      {"#((#l)[])|*", "(l0)[] | (l1)[] | (l2)[]"},
  };
  for (const Case& c : cases) expect_reads_as(c.tmpl, c.rust.empty() ? c.tmpl : c.rust);
}

// Random token sequences of the template grammar, written as a template and
// as the Rust of its expansion.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  void make() {
    tmpl_.clear();
    rust_.clear();
    prev_ = Prev::Spaced;
    const int n = pick(30);
    int depth = 0;
    for (int i = 0; i < n; ++i) {
      if (pick(12) == 0) {
        repetition();
      } else {
        item(depth, tmpl_, rust_, 0);
      }
    }
    close_all(depth, tmpl_, rust_);
  }
  const std::string& tmpl() const { return tmpl_; }
  const std::string& rust() const { return rust_; }

 private:
  // What the last token asks of the gap after it.
  enum class Prev { Any, Spaced, Slash, Hash };

  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  // The whitespace before the next token, none where that keeps both readers
  // apart or out of the grammar: after a number or a placeholder, `//`, `/*`,
  // and a `#` that would start a placeholder or a repetition.
  void gap(std::string& tmpl, std::string& rust, bool word, char next) {
    const bool glued_ok = prev_ != Prev::Spaced && !(prev_ == Prev::Slash && (next == '/' || next == '*')) &&
                          !(prev_ == Prev::Hash && (word || next == '('));
    static const char* const kGaps[] = {"", " ", "\n  "};
    const char* g = kGaps[glued_ok ? pick(3) : 1 + pick(2)];
    tmpl += g;
    rust += g;
  }

  // `text` into both after a gap; `after` is what it asks of the next gap.
  void put(std::string& tmpl, std::string& rust, const std::string& text, bool word, Prev after) {
    gap(tmpl, rust, word, text[0]);
    tmpl += text;
    rust += text;
    prev_ = after;
  }

  // One token, or a group's delimiter, or `#x`; a list placeholder too in a
  // repetition's body (`r` is its element).
  void item(int& depth, std::string& tmpl, std::string& rust, int in_repeat) {
    static const char* const kWords[] = {"a", "impl", "self", "Self", "_", "x1", "fn", "crate", "as"};
    static const char* const kNumbers[] = {"0", "1", "64", "007"};
    static const char kPuncts[] = "=<>!~+-*/%^&|@.,;:#$?";
    switch (pick(in_repeat ? 8 : 7)) {
      case 0:
      case 1: return put(tmpl, rust, kWords[pick(9)], true, Prev::Any);
      case 2: return put(tmpl, rust, kNumbers[pick(4)], true, Prev::Spaced);
      case 3:
      case 4: {
        const char c = kPuncts[pick(static_cast<int>(sizeof kPuncts) - 1)];
        return put(tmpl, rust, std::string(1, c), false,
                   c == '/'   ? Prev::Slash
                   : c == '#' ? Prev::Hash
                              : Prev::Any);
      }
      case 5:
        if (depth > 0 && pick(2) == 0) {
          const char close = closes_.back();
          closes_.pop_back();
          --depth;
          return put(tmpl, rust, std::string(1, close), false, Prev::Any);
        } else {
          static const char kOpen[] = "([{";
          static const char kClose[] = ")]}";
          const int d = pick(3);
          closes_.push_back(kClose[d]);
          ++depth;
          return put(tmpl, rust, std::string(1, kOpen[d]), false, Prev::Any);
        }
      case 6:
        gap(tmpl, rust, false, '#');
        tmpl += "#x";
        rust += " x ";
        prev_ = Prev::Spaced;
        return;
      default:
        gap(tmpl, rust, false, '#');
        tmpl += "#l";
        rust += " l" + std::to_string(in_repeat - 1) + " ";
        prev_ = Prev::Spaced;
        return;
    }
  }

  void close_all(int& depth, std::string& tmpl, std::string& rust) {
    for (; depth > 0; --depth) {
      tmpl += closes_.back();
      rust += closes_.back();
      closes_.pop_back();
    }
  }

  // `#( ... ) sep *` over the list, its body written out once per element:
  // each time from the same random state, so all three are the same tokens.
  void repetition() {
    gap(tmpl_, rust_, false, '#');
    tmpl_ += "#(";
    static const char kSeps[] = ",;|+";
    sep_ = pick(5) == 4 ? '\0' : kSeps[pick(4)];
    const auto state = rng_;
    std::string body, unused;
    for (int r = 0; r < 3; ++r) {
      rng_ = state;
      prev_ = Prev::Any;
      std::string& tmpl = r == 0 ? body : unused;
      std::string rust = " ";
      int depth = 0;
      const int n = 1 + pick(8);
      const int list_at = pick(n);
      for (int i = 0; i < n; ++i) {
        if (i == list_at) {
          tmpl += " #l";
          rust += " l" + std::to_string(r) + " ";
          prev_ = Prev::Spaced;
        } else {
          item(depth, tmpl, rust, r + 1);
        }
      }
      close_all(depth, tmpl, rust);
      rust_ += rust + " ";
      if (r < 2 && sep_ != '\0') rust_ += sep_;
    }
    tmpl_ += body;
    tmpl_ += ")";
    tmpl_ += sep_ == '\0' ? "" : std::string(1, sep_);
    tmpl_ += "*";
    rust_ += " ";
    prev_ = Prev::Spaced;
  }

  std::mt19937 rng_;
  std::string tmpl_, rust_;
  std::vector<char> closes_;
  Prev prev_ = Prev::Any;
  char sep_ = '\0';
};

TEST(Quote, ReadsGeneratedTemplatesAsTheLexerDoes) {
  Generator g(2024);
  for (int i = 0; i < 2000; ++i) {
    g.make();
    expect_reads_as(g.tmpl(), g.rust());
  }
}

// A malformed template names what is wrong and where, as an internal error.
TEST(Quote, MalformedTemplateIsAnInternalError) {
  std::string many;
  for (int i = 0; i < 17; ++i) many += "#p" + std::to_string(i) + " ";
  const struct {
    std::string tmpl;
    std::string_view error;
  } cases[] = {
      {"a ) b", "has an unexpected closing delimiter at byte 2"},
      {"(a ]", "has a mismatched closing delimiter at byte 3"},
      {"{ (a)", "has an unclosed delimiter at byte 0"},
      {"#(x)", "has a repetition without `*` at byte 4"},
      {"#(x) , b", "has a repetition without `*` at byte 7"},
      {"#(#(#l)*)*", "has nested repetitions, which are not supported at byte 2"},
      {many, "has too many placeholders at byte 71"},
      {"a // b", "holds a comment at byte 2"},
      {"a /* b */", "holds a comment at byte 2"},
      {"r#x", "holds a raw identifier at byte 0"},
      {"x 1.5", "holds a float literal at byte 2"},
      {"1.", "holds a float literal at byte 0"},
      {"0u8", "holds a literal with a suffix at byte 0"},
      {"1_000", "holds a literal with a suffix at byte 0"},
      {"&'a T", "holds a character outside its grammar at byte 1"},
      {"f(\"s\")", "holds a character outside its grammar at byte 2"},
      {"caf\xc3\xa9", "holds a character outside its grammar at byte 3"},
      {std::string("a\0b", 3), "holds a character outside its grammar at byte 1"},
      {"a\\b", "holds a character outside its grammar at byte 1"},
      {"a\x0b", "holds a character outside its grammar at byte 1"},
  };
  for (const auto& c : cases) {
    std::string message = "no error";
    try {
      Quote q(c.tmpl);
    } catch (const Abort& a) {
      message = to_std(a.message);
    }
    EXPECT_EQ(message, "zel_derive internal error: template " + std::string(c.error)) << c.tmpl;
  }
}

// The locals a template names carry the mixed site, wherever they stand,
// and nothing else does; a local it never names is a fault of the template.
TEST(Quote, LocalsTakeTheMixedSite) {
  const Quote q("fn f(n: u8, nn: u8) -> u8 { n + nn + #x.n }", {"n"});
  std::string mixed;
  const TokenStream out = q({{"x", ident_stream("n")}});
  for (const Token& t : out.tokens()) {
    if (t.span == kMixedSite) mixed += to_std(t.text()) + " ";
  }
  EXPECT_EQ(mixed, "n n n ");  // not `nn`, nor the interpolated `n`
  std::string message;
  try {
    Quote missing("fn f(x: u8) {}", {"x", "y"});
  } catch (const Abort& a) {
    message = to_std(a.message);
  }
  EXPECT_EQ(message, "zel_derive internal error: template never names its local `y`");
}

TEST(Quote, SpacingRuleAndRepetition) {
  EXPECT_EQ(quoted("a::b -> c => d == e >::f <g> #[x] &self |x| x; y: z >= 0"),
            "a :: b -> c => d == e > :: f < g > # [x] & self | x | x ; y : z >= 0");
  TokenStream one = ident_stream("one");
  const Vec<TokenStream> list = ident_streams({"a", "b", "c"});
  EXPECT_EQ(quoted("#(f(#item, #one)),*", {{"item", list}, {"one", one}}),
            "f (a , one) , f (b , one) , f (c , one)");
  EXPECT_EQ(quoted("[#(#item)*]", {{"item", Vec<TokenStream>{}}}), "[]");
  // A list of single tokens repeats alongside a list of streams.
  Vec<Token> tokens;
  for (const char* name : {"x", "y", "z"}) tokens.push_back(make_ident(name, kCallSite));
  EXPECT_EQ(quoted("#(#t = #item;)*", {{"t", tokens}, {"item", list}}), "x = a ; y = b ; z = c ;");
  EXPECT_EQ(quoted("[#(#t)*]", {{"t", Vec<Token>{}}}), "[]");
}

TEST(Quote, MisuseIsAnInternalError) {
  TokenStream one = ident_stream("one");
  const Vec<TokenStream> two = copies(one, 2), three = copies(one, 3);
  const Vec<Token> three_tokens = copies(make_ident("t", kCallSite), 3);
  auto fails = [](auto&& f) {
    try {
      f();
    } catch (const Abort& a) {
      return to_std(a.message).find("zel_derive internal error") == 0;
    }
    return false;
  };
  EXPECT_TRUE(fails([&] { quoted("#missing"); }));
  EXPECT_TRUE(fails([&] { quoted("#(#one)*", {{"one", one}}); }));
  EXPECT_TRUE(fails([&] { quoted("#(#a #b)*", {{"a", two}, {"b", three}}); }));
  EXPECT_TRUE(fails([&] { quoted("#(#a #b)*", {{"a", two}, {"b", three_tokens}}); }));
  EXPECT_TRUE(fails([&] { quoted("#list", {{"list", two}}); }));
  EXPECT_TRUE(fails([&] { quoted("#list", {{"list", three_tokens}}); }));
}

}  // namespace
}  // namespace zel
