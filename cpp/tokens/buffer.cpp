#include "tokens/buffer.h"

#include "base/containers.h"

#include "base/cold.h"
#include "tokens/utf8.h"

namespace zel {
namespace {

// A refusal of the input, about input token (or group) `i`: built out of
// line, since the loop that checks for one runs over every input token.
ZEL_COLD Maybe<String> refused(size_t i, Str what, Str more = "", Str thing = "token") {
  return concat({"input ", thing, " ", to_string(i), " ", what, more});
}

/// Byte `at` continues a character begun before it.
bool inside_character(Str text, size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

/// The kind's name, as messages about malformed input say it.
const char* kind_name(Entry::Kind kind) {
  switch (kind) {
    case Entry::Kind::Ident: return "identifier";
    case Entry::Kind::Punct: return "punctuation";
    case Entry::Kind::Literal: return "literal";
    case Entry::Kind::Open: return "group opening";
    case Entry::Kind::Close: return "group closing";
  }
  return "unknown kind";
}

}  // namespace

Maybe<String> Buffer::check_size(size_t count, size_t text_len) {
  if (count >= static_cast<size_t>(INT32_MAX)) return String("too many input tokens");
  if (text_len > UINT32_MAX) return String("the input text is too large");
  return none;
}

Maybe<String> Buffer::validate(Vec<Entry>& entries, Str text) {
  if (Maybe<String> bad = check_size(entries.size(), text.size())) return bad;
  // The Rust side's text is UTF-8 as a whole, and then a token's is when its
  // ends fall between characters; only other texts are decoded token by token.
  const bool text_utf8 = is_valid_utf8(text);
  Vec<uint32_t> open;  // explicit stack: nesting depth comes from the user
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    if (static_cast<uint64_t>(e.text_off) + e.text_len > text.size()) {
      return refused(i, "has its text outside the text buffer");
    }
    switch (e.kind) {
      case Entry::Kind::Ident:
      case Entry::Kind::Punct:
      case Entry::Kind::Literal: {
        const uint8_t max_flag = e.kind == Entry::Kind::Literal ? 0 : 1;  // raw, or Spacing::Joint
        const bool one_char = e.kind == Entry::Kind::Punct;
        if (e.flag > max_flag || e.text_len == 0 || (one_char && e.text_len != 1)) {
          return refused(i, "is a malformed ", kind_name(e.kind));
        }
        // Messages and the answer quote it, and a range can split a character of a UTF-8 text.
        const bool utf8 = text_utf8 ? !inside_character(text, e.text_off) &&
                                          !inside_character(text, e.text_off + e.text_len)
                                    : is_valid_utf8(text.substr(e.text_off, e.text_len));
        if (!utf8) return refused(i, "has text that is not UTF-8");
        break;
      }
      case Entry::Kind::Open:
        if (e.flag > static_cast<uint8_t>(Delimiter::None)) return refused(i, "has an unknown delimiter");
        open.push_back(static_cast<uint32_t>(i));
        break;
      case Entry::Kind::Close: {
        if (open.empty()) return refused(i, "closes a group that was never opened");
        const uint32_t o = open.back();
        open.pop_back();
        if (entries[o].flag != e.flag) return refused(i, "closes a group of another delimiter");
        entries[o].match = static_cast<uint32_t>(i);
        e.match = o;
        break;
      }
      default: return refused(i, "has an unknown kind");
    }
  }
  if (!open.empty()) return refused(open.back(), "is never closed", "", "group");
  return none;
}

String Buffer::written(size_t i) const {
  String out = entries_[i].is_raw() ? "r#" : "";
  out += text(i);
  return out;
}

TokenStream reemit(const Buffer& buf, Range range) {
  TokenStream out;
  uint32_t end = range.end < buf.size() ? range.end : static_cast<uint32_t>(buf.size());
  for (uint32_t i = range.begin; i < end;) {
    const Entry& e = buf.at(i);
    if (e.kind == Entry::Kind::Open) {
      if (e.match < end) {
        out.input(i);
        i = e.match + 1;
      } else {
        ++i;  // an invisible group cut by the range: keep its contents only
      }
    } else if (e.kind == Entry::Kind::Close) {
      ++i;  // closes a group opened before the range
    } else {
      out.input(i);
      ++i;
    }
  }
  return out;
}

uint32_t Cursor::pos() const {
  uint32_t p = pos_;
  while (p < end_) {
    const Entry& e = buf_->at(p);
    // Step into an invisible group, or out of one: inside a scope, a Close
    // before the scope's end can only end an invisible group.
    if (!e.is_open(Delimiter::None) && !e.is(Entry::Kind::Close)) break;
    ++p;
  }
  return p < end_ ? p : end_;
}

uint32_t Cursor::range_start() const {
  uint32_t p = pos_;
  while (p < end_ && buf_->at(p).is(Entry::Kind::Close)) ++p;
  return p;
}

const Entry* Cursor::peek() const {
  uint32_t p = pos();
  return p < end_ ? &buf_->at(p) : nullptr;
}

Maybe<uint32_t> Cursor::ident() {
  uint32_t p = pos();
  if (p >= end_ || buf_->at(p).kind != Entry::Kind::Ident) return none;
  pos_ = p + 1;
  return p;
}

bool Cursor::peek_keyword(Str word) const {
  uint32_t p = pos();
  return p < end_ && buf_->at(p).is(Entry::Kind::Ident) && !buf_->at(p).is_raw() && buf_->text(p) == word;
}

bool Cursor::keyword(Str word) {
  if (!peek_keyword(word)) return false;
  pos_ = pos() + 1;
  return true;
}

bool Cursor::peek_ident() const {
  const Entry* e = peek();
  return e != nullptr && e->kind == Entry::Kind::Ident;
}

bool Cursor::peek_punct(char c) const {
  uint32_t p = pos();
  if (p >= end_ || buf_->at(p).kind != Entry::Kind::Punct) return false;
  Str t = buf_->text(p);
  return !t.empty() && t[0] == c;
}

bool Cursor::punct(char c) {
  if (!peek_punct(c)) return false;
  pos_ = pos() + 1;
  return true;
}

bool Cursor::punct_joint(char c) {
  uint32_t p = pos();
  if (!peek_punct(c) || !buf_->at(p).is_joint()) return false;
  pos_ = p + 1;
  return true;
}

bool Cursor::peek_punct2(char a, char b) const {
  Cursor c = *this;
  return c.punct_joint(a) && c.peek_punct(b);
}

bool Cursor::path_sep() {
  if (!peek_punct2(':', ':')) return false;
  punct(':');
  punct(':');
  return true;
}

Maybe<uint32_t> Cursor::literal() {
  uint32_t p = pos();
  if (p >= end_ || buf_->at(p).kind != Entry::Kind::Literal) return none;
  pos_ = p + 1;
  return p;
}

bool Cursor::peek_lifetime() const {
  Cursor c = *this;
  return c.lifetime().has_value();
}

Maybe<uint32_t> Cursor::lifetime() {
  Cursor c = *this;
  uint32_t p = c.pos();
  if (!c.punct_joint('\'')) return none;
  if (!c.ident()) return none;
  *this = c;
  return p;
}

bool Cursor::peek_group(Delimiter d) const {
  uint32_t p = pos();
  return p < end_ && buf_->at(p).is_open(d);
}

Maybe<Pair<uint32_t, Cursor>> Cursor::group(Delimiter d) {
  if (d == Delimiter::None || !peek_group(d)) return none;
  uint32_t p = pos();
  uint32_t close = buf_->at(p).match;
  pos_ = close + 1;
  return Pair<uint32_t, Cursor>{p, Cursor(*buf_, p + 1, close)};
}

Maybe<Pair<uint32_t, Cursor>> Cursor::none_group() {
  const uint32_t p = range_start();
  if (p >= end_) return none;
  const Entry& e = buf_->at(p);
  if (!e.is_open(Delimiter::None)) return none;
  pos_ = e.match + 1;
  return Pair<uint32_t, Cursor>{p, Cursor(*buf_, p + 1, e.match)};
}

Maybe<uint32_t> Cursor::token_tree() {
  uint32_t p = pos();
  if (p >= end_) return none;
  pos_ = buf_->tree_end(p);
  return p;
}

}  // namespace zel
