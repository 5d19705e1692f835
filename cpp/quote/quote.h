// Quasi-quoting: token templates written as the Rust they produce.
//
//   const Quote kZeroImpl("impl #path::Zero for #name { ... }");  // a constant of its file
//   TokenStream ts = kZeroImpl({{"path", path}, {"name", name}});
//
// `#name` interpolates a stream; `#( ... )*`, `#( ... ),*` (any one
// punctuation as separator) repeat their body once per element of the lists
// interpolated inside it. Template tokens carry the call-site span, but for
// the local bindings a template names (`Quote(text, {"n", "other"})`),
// which carry the mixed-site span so that a user's constant of the same
// name neither captures them nor is shadowed. They follow the emitted
// spacing rule: `::`, `->`, `=>`, `==` and `>=` are a joint then an
// alone punctuation, every other punctuation stands alone. Interpolated
// tokens keep their own spans. A template is read once, when the library is
// loaded (the generators' templates are constants of their files), straight
// into tokens: its grammar is the Rust the generators write (see quote.cpp),
// and anything else in it is an internal error: a fault in a constant
// template stops every test run at load, before a user could meet it.
#pragma once

#include <cstdint>
#include "base/containers.h"

#include "tokens/token.h"

namespace zel {

class Quote {
 public:
  /// One interpolated value: a single stream, or a list for repetitions.
  struct Arg {
    enum class Kind : uint8_t { One, Owned, Many, Each };

    Arg(Str n, const TokenStream& s) : name(n), one(&s) {}
    Arg(Str n, const Vec<TokenStream>& l) : name(n), kind(Kind::Many), many(&l) {}
    /// A list of one token per element, which costs no stream per element.
    Arg(Str n, const Vec<Token>& l) : name(n), kind(Kind::Each), each(&l) {}
    /// A stream the expansion may take over instead of copying, when the
    /// template uses it once (wrapping a large impl then costs no copy).
    Arg(Str n, TokenStream&& s) : name(n), kind(Kind::Owned), owned(&s) {}

    bool is_list() const { return kind == Kind::Many || kind == Kind::Each; }
    /// The stream of a single value.
    const TokenStream& stream() const { return kind == Kind::Owned ? *owned : *one; }

    Str name;
    Kind kind = Kind::One;
    // One pointer and a kind: each word of an argument is compiled into every call.
    union {
      const TokenStream* one;
      TokenStream* owned;
      const Vec<TokenStream>* many;
      const Vec<Token>* each;
    };
  };

  /// Reads the template, whose identifiers named in `locals` are its local
  /// bindings; a malformed template, or a local it never names, is an
  /// internal error.
  explicit Quote(Str source, std::initializer_list<Str> locals = {});
  // The template's tokens view its own text.
  Quote(const Quote&) = delete;
  Quote& operator=(const Quote&) = delete;
  Quote(Quote&&) = default;
  // Compiled once, in quote.cpp, rather than in every file that holds a template.
  ~Quote();

  TokenStream operator()(std::initializer_list<Arg> args) const& {
    TokenStream out;
    expand_into(out, args);
    return out;
  }
  /// Appends the expansion to `out`. A placeholder without an argument, or a
  /// repetition over no list, is an internal error, never silent output.
  void expand_into(TokenStream& out, std::initializer_list<Arg> args) const&;
  // The tokens view the template's text: a temporary template would take
  // it along.
  TokenStream operator()(std::initializer_list<Arg> args) const&& = delete;
  void expand_into(TokenStream& out, std::initializer_list<Arg> args) const&& = delete;

 private:
  struct Node {
    enum class Kind : uint8_t { Tokens, Var, Repeat, EndRepeat } kind;
    bool has_sep = false;
    uint32_t first = 0;  // Tokens: the run tokens_[first, first + count), copied at once
    uint32_t count = 0;
    uint32_t var = 0;  // Var: index into names_
    uint32_t end = 0;  // Repeat: index of its EndRepeat
    Token sep;         // Repeat: the separator, if has_sep
  };
  class Reader;
  /// How often the repetition at node `repeat` repeats: the length of the
  /// lists inside it, which must agree.
  size_t repeat_count(size_t repeat, const Arg* const* bound) const;
  /// Appends element `r` of a list, or the one stream of a value.
  static void append_element(TokenStream& out, const Arg& a, size_t r);
  static size_t element_size(const Arg& a, size_t r);
  const Token* run_begin(const Node& run) const { return tokens_.data() + run.first; }
  const Token* run_end(const Node& run) const { return tokens_.data() + run.first + run.count; }

  // An expansion binds placeholders on the stack, without an allocation.
  static constexpr size_t kMaxPlaceholders = 16;

  Vec<char> text_;  // the texts of the template's tokens; on the heap, so a move keeps them
  Vec<Node> nodes_;
  Vec<Token> tokens_;  // the template's own tokens, in runs
  Vec<String> names_;
  Vec<uint32_t> uses_;  // occurrences of each placeholder
};

/// The spacing rule above: whether punctuation `a` written right before `b`
/// in a template is emitted joint.
inline bool is_emitted_pair(char a, char b) {
  return (a == ':' && b == ':') || (a == '-' && b == '>') || (a == '=' && b == '>') ||
         (a == '=' && b == '=') || (a == '>' && b == '=');
}

/// A one-token stream holding an identifier created with the call-site span.
TokenStream ident_stream(Str text);
/// One such stream for each text, for a template's repetition.
Vec<TokenStream> ident_streams(std::initializer_list<Str> texts);
/// A one-token stream holding a local binding's identifier, with the
/// mixed-site span.
TokenStream local_stream(Str text);
/// A one-token stream re-emitting input entry `entry`.
TokenStream input_stream(uint32_t entry);

}  // namespace zel
