// Lexer of Rust source text into the flat input model.
//
// One forward pass over the bytes with an explicit stack of open delimiters:
// linear time, no recursion. The source is checked to be UTF-8 first, so the
// scanners below may decode without re-checking; ASCII bytes never occur
// inside a multi-byte sequence, so byte-wise scans for ASCII are safe.
#include "support/lexer.h"

#include <cstdint>
#include "base/containers.h"

#include "base/cold.h"
#include "tokens/ident.h"
#include "tokens/literal.h"
#include "tokens/utf8.h"

namespace zel {
namespace {

using Kind = Entry::Kind;

// A `'` starts a lifetime or a character literal, never a punctuation run.
bool is_punct_char(char c) { return c != '\'' && kPunctChars.find(c) != Str::npos; }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// Pattern_White_Space, which the language treats as whitespace.
bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029;
}

bool is_ident_start(char32_t c) { return c == '_' || is_xid_start(c); }

// How the language's diagnostics show a character: printable ASCII as is,
// anything else as a `\u{..}` escape.
ZEL_COLD String shown_char(char32_t c) {
  String out;
  if (c >= 0x20 && c <= 0x7E) {
    out += static_cast<char>(c);
  } else {
    append_unicode_escape(out, c);
  }
  return out;
}

enum class DocStyle { None, Outer, Inner };

class Lexer {
 public:
  Lexer(Str src, const LexOptions& options) : src_(src), n_(src.size()), options_(options) {}

  LexResult run() {
    LexResult result;
    // Offsets and text positions are 32-bit; leave headroom for the
    // synthesized doc attribute text.
    if (n_ > UINT32_MAX / 2) {
      return fail_result("source too large", 0);
    }
    if (auto bad = first_invalid_utf8(src_)) return fail_result("invalid utf-8 in source", *bad);
    text_ = src_;
    doc_base_ = static_cast<uint32_t>(text_.size());
    text_ += "#!doc=";
    while (pos_ < n_ && !failed()) step();
    if (!failed() && !stack_.empty()) {
      fail("unclosed delimiter", offsets_[stack_.back()]);
    }
    if (!failed() && text_.size() > UINT32_MAX) {
      fail("source too large", 0);
    }
    if (failed()) return fail_result(error_, error_offset_);
    // Pairs up every Open with its Close, besides checking the entries.
    if (auto err = Buffer::validate(entries_, text_)) {
      return fail_result(*err, 0);
    }
    result.buffer.emplace(move(entries_), move(text_));
    result.offsets = move(offsets_);
    return result;
  }

 private:
  ZEL_COLD static LexResult fail_result(String message, uint32_t offset) {
    LexResult r;
    r.error = move(message);
    r.error_offset = offset;
    return r;
  }

  // A message is passed in pieces, joined only here: building it at each
  // check would put string code on every path that can fail.
  ZEL_COLD void fail(std::initializer_list<Str> message, size_t offset) {
    if (failed()) return;
    error_ = concat(message);
    error_offset_ = static_cast<uint32_t>(offset);
  }
  void fail(Str message, size_t offset) { fail({message}, offset); }
  bool failed() const { return error_.size() != 0; }  // every failure has a message

  ZEL_COLD void unknown_start(char32_t c, size_t offset) {
    fail({"unknown start of token: ", shown_char(c)}, offset);
  }

  // ---- character access (valid UTF-8 guaranteed) ----

  char byte(size_t p) const { return p < n_ ? src_[p] : '\0'; }

  // The character at `p` (0 past the end) and its length.
  Pair<char32_t, size_t> char_at(size_t p) const {
    char32_t c = 0;
    const size_t len = decode_utf8(src_, p, c);
    if (len == 0) return {0, 0};
    return {c, len};
  }

  bool starts_ident(size_t p) const { return p < n_ && is_ident_start(char_at(p).first); }

  // End of the identifier characters continuing from `p`.
  size_t ident_continue_end(size_t p) const {
    while (p < n_) {
      const auto b = static_cast<unsigned char>(src_[p]);
      if (b < 0x80) {
        if (!is_xid_continue(b)) break;
        ++p;
        continue;
      }
      const auto [c, len] = char_at(p);
      if (len == 0 || !is_xid_continue(c)) break;
      p += len;
    }
    return p;
  }

  // End of an identifier starting at `p`, which must start one.
  size_t ident_end(size_t p) const { return ident_continue_end(p + char_at(p).second); }

  // A literal suffix (an identifier glued to the literal), if any.
  size_t suffix_end(size_t p) const { return starts_ident(p) ? ident_end(p) : p; }

  // ---- comments ----

  size_t line_end(size_t p) const {
    const size_t nl = src_.find('\n', p);
    return nl == Str::npos ? n_ : nl;
  }

  // `p` at `/*`; the end just past the matching `*/`, nesting counted.
  Maybe<size_t> block_comment_end(size_t p) const {
    size_t depth = 0;
    while (p + 1 < n_) {
      if (src_[p] == '/' && src_[p + 1] == '*') {
        ++depth;
        p += 2;
      } else if (src_[p] == '*' && src_[p + 1] == '/') {
        p += 2;
        if (--depth == 0) return p;
      } else {
        ++p;
      }
    }
    return none;
  }

  DocStyle line_doc_style(size_t p) const {
    if (byte(p + 2) == '!') return DocStyle::Inner;
    if (byte(p + 2) == '/' && byte(p + 3) != '/') return DocStyle::Outer;
    return DocStyle::None;
  }

  DocStyle block_doc_style(size_t p) const {
    if (byte(p + 2) == '!') return DocStyle::Inner;
    if (byte(p + 2) == '*' && byte(p + 3) != '*' && byte(p + 3) != '/') return DocStyle::Outer;
    return DocStyle::None;
  }

  bool comment_at(size_t p) const { return byte(p) == '/' && (byte(p + 1) == '/' || byte(p + 1) == '*'); }

 public:
  // Past whitespace and the comments that make no tokens.
  size_t skip_trivia(size_t p) const {
    while (p < n_) {
      const auto [c, len] = char_at(p);
      if (is_whitespace(c)) {
        p += len;
      } else if (comment_at(p) && src_[p + 1] == '/' && line_doc_style(p) == DocStyle::None) {
        p = line_end(p);
      } else if (comment_at(p) && src_[p + 1] == '*' && block_doc_style(p) == DocStyle::None) {
        const auto end = block_comment_end(p);
        if (!end) break;
        p = *end;
      } else {
        break;
      }
    }
    return p;
  }

 private:
  // ---- entries ----

  uint32_t push(Kind kind, uint8_t flag, size_t text_off, size_t text_len, size_t offset) {
    Entry e;
    e.kind = kind;
    e.flag = flag;
    e.text_off = static_cast<uint32_t>(text_off);
    e.text_len = static_cast<uint32_t>(text_len);
    entries_.push_back(e);
    offsets_.push_back(static_cast<uint32_t>(offset));
    return static_cast<uint32_t>(entries_.size() - 1);
  }

  void push_source(Kind kind, uint8_t flag, size_t begin, size_t end) {
    push(kind, flag, begin, end - begin, begin);
  }

  // `offset` at the delimiter, which `open` and `close` step over.
  void open(Delimiter d, size_t offset) {
    stack_.push_back(push(Kind::Open, static_cast<uint8_t>(d), 0, 0, offset));
    pos_ = offset + 1;
  }

  void close(Delimiter d, size_t offset) {
    const Str shown = src_.substr(offset, 1);
    if (stack_.empty()) return fail({"unexpected closing delimiter: `", shown, "`"}, offset);
    const uint32_t open_index = stack_.back();
    if (entries_[open_index].delimiter() != d) {
      return fail({"mismatched closing delimiter: `", shown, "`"}, offset);
    }
    stack_.pop_back();
    push(Kind::Close, static_cast<uint8_t>(d), 0, 0, offset);
    pos_ = offset + 1;
  }

  // `#[doc = "..."]` (with `!` for inner docs), as the compiler hands docs over.
  void doc(DocStyle style, Str body, size_t offset) {
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\r' && (i + 1 == body.size() || body[i + 1] != '\n')) {
        return fail("bare cr not allowed in doc comment", static_cast<size_t>(body.data() - src_.data()) + i);
      }
    }
    String value;
    value.reserve(body.size());
    for (char c : body) {
      if (c == '\r') continue;  // only CRLF remains; it reads as LF
      value += c;
    }
    const Spacing alone = Spacing::Alone;
    push(Kind::Punct, static_cast<uint8_t>(alone), doc_base_, 1, offset);
    if (style == DocStyle::Inner) {
      push(Kind::Punct, static_cast<uint8_t>(alone), doc_base_ + 1, 1, offset);
    }
    push(Kind::Open, static_cast<uint8_t>(Delimiter::Bracket), 0, 0, offset);
    push(Kind::Ident, 0, doc_base_ + 2, 3, offset);
    push(Kind::Punct, static_cast<uint8_t>(alone), doc_base_ + 5, 1, offset);
    const String quoted = options_.quote_doc != nullptr ? options_.quote_doc(value) : quote_string(value);
    push(Kind::Literal, 0, text_.size(), quoted.size(), offset);
    text_ += quoted;
    push(Kind::Close, static_cast<uint8_t>(Delimiter::Bracket), 0, 0, offset);
  }

  // ---- the main dispatch ----

  void step() {
    const size_t start = pos_;
    const char b = src_[start];
    if (static_cast<unsigned char>(b) >= 0x80) {
      const auto [c, len] = char_at(start);
      if (is_whitespace(c)) {
        pos_ += len;
      } else if (is_xid_start(c)) {
        ident(start);
      } else {
        unknown_start(c, start);
      }
      return;
    }
    switch (b) {
      case ' ':
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r': ++pos_; return;
      case '(': return open(Delimiter::Parenthesis, start);
      case '[': return open(Delimiter::Bracket, start);
      case '{': return open(Delimiter::Brace, start);
      case ')': return close(Delimiter::Parenthesis, start);
      case ']': return close(Delimiter::Bracket, start);
      case '}': return close(Delimiter::Brace, start);
      case '"': return quoted_string(start, start);
      case '\'': return quote(start);
      case 'r':
        if (byte(start + 1) == '#' && starts_ident(start + 2)) return raw_ident(start);
        if (byte(start + 1) == '#' || byte(start + 1) == '"') return raw_string(start, start + 1);
        return ident(start);
      case 'b':
        if (byte(start + 1) == '\'') return char_literal(start, start + 2, "unterminated byte constant");
        if (byte(start + 1) == '"') return quoted_string(start, start + 1);
        if (byte(start + 1) == 'r' && (byte(start + 2) == '"' || byte(start + 2) == '#')) {
          return raw_string(start, start + 2);
        }
        return ident(start);
      case 'c':
        if (byte(start + 1) == '"') return quoted_string(start, start + 1);
        if (byte(start + 1) == 'r' && (byte(start + 2) == '"' || byte(start + 2) == '#')) {
          return raw_string(start, start + 2);
        }
        return ident(start);
      case '/':
        if (byte(start + 1) == '/') return line_comment(start);
        if (byte(start + 1) == '*') return block_comment(start);
        return punct(start);
      default: break;
    }
    if (is_digit(static_cast<unsigned char>(b))) return number(start);
    if (b == '_' || is_xid_start(static_cast<unsigned char>(b))) return ident(start);
    if (is_punct_char(b)) return punct(start);
    unknown_start(static_cast<unsigned char>(b), start);
  }

  void punct(size_t start) {
    const size_t next = start + 1;
    const bool joint = next < n_ && is_punct_char(src_[next]) && !comment_at(next);
    push_source(Kind::Punct, static_cast<uint8_t>(joint ? Spacing::Joint : Spacing::Alone), start, next);
    pos_ = next;
  }

  void ident(size_t start) {
    pos_ = ident_end(start);
    push_source(Kind::Ident, 0, start, pos_);
  }

  void raw_ident(size_t start) {
    const size_t name = start + 2;
    pos_ = ident_end(name);
    const Str text = src_.substr(name, pos_ - name);
    if (text == "_" || text == "crate" || text == "self" || text == "super" || text == "Self") {
      return fail({"`", text, "` cannot be a raw identifier"}, start);
    }
    push(Kind::Ident, 1, name, pos_ - name, start);
  }

  void line_comment(size_t start) {
    const DocStyle style = line_doc_style(start);
    pos_ = line_end(start);
    if (style == DocStyle::None) return;
    Str body = src_.substr(start + 3, pos_ - (start + 3));
    if (!body.empty() && body[body.size() - 1] == '\r') body = body.substr(0, body.size() - 1);
    doc(style, body, start);
  }

  void block_comment(size_t start) {
    const auto end = block_comment_end(start);
    if (!end) return fail("unterminated block comment", start);
    pos_ = *end;
    const DocStyle style = block_doc_style(start);
    if (style == DocStyle::None) return;
    doc(style, src_.substr(start + 3, *end - 2 - (start + 3)), start);
  }

  // `"..."`, `b"..."`, `c"..."`; `quote_pos` is the opening quote.
  void quoted_string(size_t start, size_t quote_pos) {
    size_t p = quote_pos + 1;
    while (p < n_ && src_[p] != '"') p += src_[p] == '\\' ? 2 : 1;
    if (p >= n_) {
      const char* what = start == quote_pos   ? "unterminated double quote string"
                         : src_[start] == 'b' ? "unterminated double quote byte string"
                                              : "unterminated c string";
      return fail(what, start);
    }
    pos_ = suffix_end(p + 1);
    push_source(Kind::Literal, 0, start, pos_);
  }

  // `r#"..."#`, `br"..."`, `cr##"..."##`; `hash_pos` is just after the prefix.
  void raw_string(size_t start, size_t hash_pos) {
    size_t p = hash_pos;
    while (p < n_ && src_[p] == '#') ++p;
    const size_t hashes = p - hash_pos;
    if (hashes > kMaxRawHashes) {
      return fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", start);
    }
    if (byte(p) != '"') {
      return fail("found invalid character; only `#` is allowed in raw string delimitation", p);
    }
    ++p;
    for (;;) {
      const size_t q = src_.find('"', p);
      if (q == Str::npos) return fail("unterminated raw string", start);
      size_t h = q + 1;
      while (h < n_ && h - (q + 1) < hashes && src_[h] == '#') ++h;
      if (h - (q + 1) == hashes) {
        pos_ = suffix_end(h);
        return push_source(Kind::Literal, 0, start, pos_);
      }
      p = q + 1;
    }
  }

  // The body of a quoted character after the opening quote at `p`; returns
  // the end just past the closing quote, or nothing when unterminated.
  Maybe<size_t> single_quoted(size_t p) const {
    const auto [first, first_len] = char_at(p);
    if (first_len != 0 && first != '\\' && byte(p + first_len) == '\'') return p + first_len + 1;
    while (p < n_) {
      const char c = src_[p];
      if (c == '\'') return p + 1;
      if (c == '/') break;  // most likely a comment after a lone quote
      if (c == '\n' && byte(p + 1) != '\'') break;
      p += c == '\\' ? 2 : 1;
    }
    return none;
  }

  bool char_body_ok(size_t body, size_t end, size_t start) {
    if (end == body + 1) {
      fail("empty character literal", start);
      return false;
    }
    if (end == body + 2 && src_[body] == '\'') {
      fail("character constant must be escaped: `'`", body);
      return false;
    }
    return true;
  }

  // `'c'` or `b'c'`, the body starting at `body`.
  void char_literal(size_t start, size_t body, const char* unterminated) {
    const auto end = single_quoted(body);
    if (!end) return fail(unterminated, start);
    if (!char_body_ok(body, *end, start)) return;
    pos_ = suffix_end(*end);
    push_source(Kind::Literal, 0, start, pos_);
  }

  // A quote starts a character literal or a lifetime.
  void quote(size_t start) {
    const size_t body = start + 1;
    const auto [first, first_len] = char_at(body);
    const char32_t second = first_len == 0 ? 0 : char_at(body + first_len).first;
    const bool can_be_lifetime =
        first_len != 0 && second != '\'' && (is_ident_start(first) || is_digit(first));
    if (!can_be_lifetime) return char_literal(start, body, "unterminated character literal");
    const uint8_t joint = static_cast<uint8_t>(Spacing::Joint);
    if (first == 'r' && second == '#' && starts_ident(body + 2)) {
      const size_t name = body + 2;
      pos_ = ident_end(name);
      push(Kind::Punct, joint, start, 1, start);
      push(Kind::Ident, 1, name, pos_ - name, body);
      return;
    }
    const size_t end = ident_continue_end(body + first_len);
    if (byte(end) == '\'') {
      // `'ab'`: a character literal with too many characters, which the
      // parser reports; the text is kept as written.
      pos_ = suffix_end(end + 1);
      return push_source(Kind::Literal, 0, start, pos_);
    }
    if (is_digit(first)) return fail("lifetimes cannot start with a number", start);
    push(Kind::Punct, joint, start, 1, start);
    push_source(Kind::Ident, 0, body, end);
    pos_ = end;
  }

  // ---- numbers ----

  size_t digits_end(size_t p, bool hex_digits, bool& any) const {
    any = false;
    while (p < n_) {
      const char c = src_[p];
      if (c == '_') {
        ++p;
      } else if (hex_digits ? hex_digit_value(c) >= 0 : is_digit(static_cast<unsigned char>(c))) {
        any = true;
        ++p;
      } else {
        break;
      }
    }
    return p;
  }

  void number(size_t start) {
    unsigned base = 10;
    bool any = false;
    size_t p = start + 1;
    const char prefix = byte(p);
    if (src_[start] == '0' && (prefix == 'b' || prefix == 'o' || prefix == 'x')) {
      base = prefix == 'b' ? 2 : prefix == 'o' ? 8 : 16;
      p = digits_end(p + 1, base == 16, any);
      if (!any) return fail("no valid digits found for number", start);
    } else {
      p = digits_end(p, false, any);
    }
    const size_t int_end = p;
    bool is_float = false;
    if (byte(p) == '.' && byte(p + 1) != '.' && !starts_ident(p + 1)) {
      // `1.` and `1.5`, but not `1..2` or `1.foo()`.
      is_float = true;
      ++p;
      if (is_digit(static_cast<unsigned char>(byte(p)))) {
        p = digits_end(p, false, any);
        if (byte(p) == 'e' || byte(p) == 'E') {
          const auto e = exponent_end(p);
          if (!e) return fail("expected at least one digit in exponent", start);
          p = *e;
        }
      }
    } else if (byte(p) == 'e' || byte(p) == 'E') {
      is_float = true;
      const auto e = exponent_end(p);
      if (!e) return fail("expected at least one digit in exponent", start);
      p = *e;
    }
    if (is_float && base != 10) {
      const char* name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
      return fail({name, " float literal is not supported"}, start);
    }
    if (base == 2 || base == 8) {
      for (size_t i = start + 2; i < int_end; ++i) {
        const char d = src_[i];
        if (d != '_' && static_cast<unsigned>(d - '0') >= base) {
          return fail({"invalid digit for a base ", base == 2 ? "2" : "8", " literal"}, i);
        }
      }
    }
    pos_ = suffix_end(p);
    push_source(Kind::Literal, 0, start, pos_);
  }

  // `p` at `e`/`E`; the end of the exponent, or nothing when it has no digits.
  Maybe<size_t> exponent_end(size_t p) const {
    ++p;
    if (byte(p) == '+' || byte(p) == '-') ++p;
    bool any = false;
    p = digits_end(p, false, any);
    if (!any) return none;
    return p;
  }

  Str src_;
  size_t n_;
  const LexOptions& options_;
  size_t pos_ = 0;
  String text_;
  uint32_t doc_base_ = 0;
  Vec<Entry> entries_;
  Vec<uint32_t> offsets_;
  Vec<uint32_t> stack_;
  String error_;
  uint32_t error_offset_ = 0;
};

}  // namespace

LexResult lex(Str source, const LexOptions& options) { return Lexer(source, options).run(); }

size_t skip_trivia(Str source, size_t pos) { return Lexer(source, LexOptions{}).skip_trivia(pos); }

}  // namespace zel
