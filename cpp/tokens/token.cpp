#include "tokens/token.h"

#include "base/abort.h"
#include "tokens/ident.h"

namespace zel {

// Every stream and template is an array of these: keep them small.
static_assert(sizeof(Token) == 16 + sizeof(const char*), "Token has grown");

void TokenStream::append(TokenStream&& other) {
  const size_t total = tokens_.size() + other.tokens_.size();
  if (tokens_.capacity() < total && other.tokens_.capacity() >= total) {
    // Only the other's buffer has room for both: ours go in front inside
    // it, and the large stream moves within memory it already has.
    other.tokens_.prepend_moved(tokens_.begin(), tokens_.end());
    tokens_.swap(other.tokens_);
  } else {
    tokens_.append_moved(other.tokens_.begin(), other.tokens_.end());
  }
  other.tokens_.clear();
}

namespace {

Token text_token(Token::Kind kind, Str text, Span span) {
  Token t;
  t.kind = kind;
  t.span = span;
  t.set_text(text);
  return t;
}

}  // namespace

void TokenStream::ident(Str text, Span span) { tokens_.push_back(make_ident(text, span)); }

// Every byte, so that a punctuation's text is a view of static storage.
constexpr struct Bytes {
  char b[256];
  constexpr Bytes() : b() {
    for (int i = 0; i < 256; ++i) b[i] = static_cast<char>(i);
  }
} kByteTexts;

void TokenStream::punct(char c, Spacing spacing, Span span) {
  Token t = text_token(Token::Kind::Punct, Str(&kByteTexts.b[static_cast<unsigned char>(c)], 1), span);
  t.set_spacing(spacing);
  tokens_.push_back(move(t));
}

void TokenStream::literal(Str text, Span span) {
  tokens_.push_back(text_token(Token::Kind::Literal, text, span));
}

void TokenStream::string(Str value, Span span) {
  tokens_.push_back(text_token(Token::Kind::String, value, span));
}

void TokenStream::open(Delimiter d, Span span) {
  Token t;
  t.kind = Token::Kind::Open;
  t.set_delimiter(d);
  t.span = span;
  tokens_.push_back(move(t));
}

void TokenStream::close() {
  Token t;
  t.kind = Token::Kind::Close;
  tokens_.push_back(move(t));
}

void TokenStream::input(uint32_t entry) { tokens_.push_back(input_token(entry)); }

Token input_token(uint32_t entry) {
  Token t;
  t.kind = Token::Kind::Input;
  t.input = entry;
  return t;
}

Token make_ident(Str text, Span span) {
  if (!is_valid_ident(text)) abort_request(invalid_ident_message(text));
  return text_token(Token::Kind::Ident, text, span);
}

}  // namespace zel
