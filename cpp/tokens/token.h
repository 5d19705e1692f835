// Output token model: what the core hands back to the compiler.
//
// A stream is flat: a group is an Open token, its contents, and a Close token.
// Flat streams are cheap to concatenate, splice into templates and wrap, they
// never recurse when destroyed, and they are already the wire form the bridge
// ships to the host.
//
// A token is plain data: its text is a view of bytes that outlive it, a
// literal, a template's own text, or a `TextArena` of the request (see
// `Buffer::keep`). Copying a stream copies no text.
#pragma once

#include <cstdint>

#include "base/containers.h"

#include "abi/wire.h"

namespace zel {

/// A span is a handle: the index of an input entry, the call site, or the
/// mixed site (a local binding of the generated code).
using Span = int32_t;
inline constexpr Span kCallSite = ZEL_SPAN_CALL_SITE;
inline constexpr Span kMixedSite = ZEL_SPAN_MIXED_SITE;

// What a token's flag byte means, by kind. The values are the wire's, so
// tokens cross the bridge with a plain cast.
enum class Delimiter : uint8_t {
  Parenthesis = ZEL_DELIM_PAREN,
  Brace = ZEL_DELIM_BRACE,
  Bracket = ZEL_DELIM_BRACKET,
  None = ZEL_DELIM_NONE,
};
enum class Spacing : uint8_t { Alone = ZEL_SPACING_ALONE, Joint = ZEL_SPACING_JOINT };
enum class IdentStyle : uint8_t { Plain = ZEL_IDENT_PLAIN, Raw = ZEL_IDENT_RAW };

/// One output token. `Input` re-emits the compiler's own token tree held at
/// input entry `input` (a leaf, or a whole group), span and all.
struct Token {
  enum class Kind : uint8_t {
    Ident = ZEL_OUT_IDENT,      // text (`r#` is not part of it), flag: IdentStyle
    Punct = ZEL_OUT_PUNCT,      // text holds one ASCII character, flag: Spacing
    Literal = ZEL_OUT_LITERAL,  // text is literal source text, lexed by the host
    String = ZEL_OUT_STRING,    // text is a string *value*; the host builds the literal
    Open = ZEL_OUT_OPEN,        // flag: Delimiter; span is the group's span
    Close = ZEL_OUT_CLOSE,
    Input = ZEL_OUT_INPUT,  // re-emit input entry `input` as it came
  };

  Kind kind = Kind::Ident;
  /// The wire byte of the typed flag of `kind`; read and set it through
  /// the accessors below.
  uint8_t flag = 0;
  Span span = kCallSite;
  uint32_t input = 0;

  /// The text, kept as a pointer and a 32-bit length to keep the token
  /// small: every template token is copied into every answer.
  Str text() const { return Str(text_, text_len_); }
  /// No text reaches 4 GiB: the input's and a `String`'s are kept below it.
  void set_text(Str t) {
    text_ = t.data();
    text_len_ = static_cast<uint32_t>(t.size());
  }

  bool is(Kind k) const { return kind == k; }
  bool is_punct(char c) const { return kind == Kind::Punct && text_len_ == 1 && text_[0] == c; }
  bool is_ident(Str t) const { return kind == Kind::Ident && text() == t; }
  bool is_raw() const { return kind == Kind::Ident && flag == static_cast<uint8_t>(IdentStyle::Raw); }
  /// Of a Punct.
  Spacing spacing() const { return static_cast<Spacing>(flag); }
  /// Of an Open.
  Delimiter delimiter() const { return static_cast<Delimiter>(flag); }

  void set_style(IdentStyle s) { flag = static_cast<uint8_t>(s); }
  void set_spacing(Spacing s) { flag = static_cast<uint8_t>(s); }
  void set_delimiter(Delimiter d) { flag = static_cast<uint8_t>(d); }

 private:
  uint32_t text_len_ = 0;
  const char* text_ = nullptr;
};

/// An ordered sequence of output tokens with balanced Open/Close pairs.
class TokenStream {
 public:
  TokenStream() = default;

  const Vec<Token>& tokens() const { return tokens_; }
  Vec<Token>& tokens() { return tokens_; }
  size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }

  void push(Token&& t) { tokens_.push_back(move(t)); }
  void push(const Token& t) { tokens_.push_back(t); }
  void append(const TokenStream& other) { tokens_.append(other.tokens_.begin(), other.tokens_.end()); }
  void append(TokenStream&& other);
  void append(const Token* first, const Token* last) { tokens_.append(first, last); }
  void reserve(size_t n) { tokens_.reserve(n); }
  size_t capacity() const { return tokens_.capacity(); }
  /// Room for `n` tokens in all, growing at least twofold, so that a stream
  /// filled by many appends still moves each token a bounded number of times;
  /// and room for a few more, so that a template wrapping the stream can
  /// put its own tokens around it in place (see `append`).
  void reserve_total(size_t n) {
    if (n > tokens_.capacity()) {
      n += n / 8 + 16;
      tokens_.reserve(n > 2 * tokens_.capacity() ? n : 2 * tokens_.capacity());
    }
  }

  // The text must outlive the stream (see above).
  void ident(Str text, Span span = kCallSite);
  void punct(char c, Spacing spacing = Spacing::Alone, Span span = kCallSite);
  void literal(Str text, Span span = kCallSite);
  void string(Str value, Span span = kCallSite);
  void open(Delimiter d, Span span = kCallSite);
  void close();
  void input(uint32_t entry);

 private:
  Vec<Token> tokens_;
};

/// A token re-emitting input entry `entry`.
Token input_token(uint32_t entry);

/// Creates an identifier token of `text`, which must outlive it; aborts the
/// request with the token model's message when `text` is no valid identifier.
Token make_ident(Str text, Span span);

}  // namespace zel
