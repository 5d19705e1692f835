/*
 * Checks and stores the flat token list of a request and reads it through cursors.
 * Buffer::validate links the two ends of each group by index, and everything after it relies on
 * those links to step over a group in one move. A Cursor walks the entries up to its end and looks
 * through invisible groups, so parsing code meets the tokens inside them directly. Its reading
 * methods advance only when they match, which lets a caller try one after another. reemit turns a
 * range of entries back into output tokens that refer to the input by index.
 */
#include "tokens/buffer.h"

#include <utility>

namespace zel {

// Returns a message for the first problem found, or nothing when the entries are well formed. The
// match fields are complete only in the second case.
std::optional<std::string> Buffer::validate(std::vector<Entry>& entries, std::string_view text) {
  if (entries.size() >= static_cast<size_t>(INT32_MAX)) return std::string("too many input tokens");
  std::vector<uint32_t> open;  // explicit stack: nesting depth comes from the user
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    // The sum is widened to 64 bits because it could wrap in 32: an offset of 4294967295 with a
    // length of 2 would come out as 1 and pass.
    if (static_cast<uint64_t>(e.text_off) + e.text_len > text.size()) {
      return "input token " + std::to_string(i) + " has its text outside the text buffer";
    }
    switch (e.kind) {
      case Entry::Kind::Ident:
        if (e.flag > 1 || e.text_len == 0)
          return "input token " + std::to_string(i) + " is a malformed identifier";
        break;
      case Entry::Kind::Punct:
        if (e.flag > 1 || e.text_len != 1)
          return "input token " + std::to_string(i) + " is a malformed punctuation";
        break;
      case Entry::Kind::Literal:
        if (e.flag != 0 || e.text_len == 0)
          return "input token " + std::to_string(i) + " is a malformed literal";
        break;
      case Entry::Kind::Open:
        if (e.flag > 3) return "input token " + std::to_string(i) + " has an unknown delimiter";
        open.push_back(static_cast<uint32_t>(i));
        break;
      case Entry::Kind::Close: {
        if (open.empty()) return "input token " + std::to_string(i) + " closes a group that was never opened";
        uint32_t o = open.back();
        open.pop_back();
        if (entries[o].flag != e.flag)
          return "input token " + std::to_string(i) + " closes a group of another delimiter";
        // Links both ends. For the entries of `( a )`, numbered 0 to 2, entry 0 gets match 2 and
        // entry 2 gets match 0.
        entries[o].match = static_cast<uint32_t>(i);
        e.match = o;
        break;
      }
      default: return "input token " + std::to_string(i) + " has an unknown kind";
    }
  }
  // With several groups still open, the innermost one is named.
  if (!open.empty()) return "input group " + std::to_string(open.back()) + " is never closed";
  return std::nullopt;
}

Buffer::Buffer(std::vector<Entry> entries, std::string_view borrowed_text)
    : entries_(std::move(entries)), text_(borrowed_text) {}

// The view is taken from the member, not from the parameter, so owned_ has to be initialized
// before text_; the order of the member declarations decides that.
Buffer::Buffer(std::vector<Entry> entries, std::string owned_text)
    : entries_(std::move(entries)), owned_(std::move(owned_text)), owns_(true), text_(owned_) {}

// Moving a std::string may move its characters (short strings live inline),
// so an owned view is re-pointed after every move.
Buffer::Buffer(Buffer&& other) noexcept
    : entries_(std::move(other.entries_)),
      owned_(std::move(other.owned_)),
      owns_(other.owns_),
      text_(owns_ ? std::string_view(owned_) : other.text_) {
  // The source must not keep a view of characters that now belong to this buffer.
  other.text_ = std::string_view();
  other.owns_ = false;
}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    entries_ = std::move(other.entries_);
    owned_ = std::move(other.owned_);
    owns_ = other.owns_;
    text_ = owns_ ? std::string_view(owned_) : other.text_;
    other.text_ = std::string_view();
    other.owns_ = false;
  }
  return *this;
}

// Expects the match indices that validate fills in. An end past the buffer is cut to its size.
TokenStream reemit(const Buffer& buf, Range range) {
  TokenStream out;
  uint32_t end = range.end < buf.size() ? range.end : static_cast<uint32_t>(buf.size());
  for (uint32_t i = range.begin; i < end;) {
    const Entry& e = buf.at(i);
    if (e.kind == Entry::Kind::Open) {
      if (e.match < end) {
        // The token for the Open stands for the whole group, so the contents are skipped. With an
        // Open at 2 matched at 6, one token is emitted and the walk goes on at 7.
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

// Finds the next visible entry without moving the cursor, or returns the end when none is left.
uint32_t Cursor::pos() const {
  uint32_t p = pos_;
  while (p < end_) {
    const Entry& e = buf_->at(p);
    // Step into an invisible group, or out of one: inside a scope, a Close
    // before the scope's end can only end an invisible group.
    bool invisible_open = e.kind == Entry::Kind::Open && e.flag == static_cast<uint8_t>(Delimiter::None);
    if (!invisible_open && e.kind != Entry::Kind::Close) break;
    ++p;
  }
  return p < end_ ? p : end_;
}

const Entry* Cursor::peek() const {
  uint32_t p = pos();
  return p < end_ ? &buf_->at(p) : nullptr;
}

std::optional<uint32_t> Cursor::ident() {
  uint32_t p = pos();
  if (p >= end_ || buf_->at(p).kind != Entry::Kind::Ident) return std::nullopt;
  pos_ = p + 1;
  return p;
}

bool Cursor::peek_keyword(std::string_view word) const {
  uint32_t p = pos();
  // An identifier whose flag is set does not count as a keyword, even when its text is the same.
  return p < end_ && buf_->at(p).kind == Entry::Kind::Ident && buf_->at(p).flag == 0 && buf_->text(p) == word;
}

bool Cursor::keyword(std::string_view word) {
  if (!peek_keyword(word)) return false;
  // Counted from pos(), not pos_, since ends of invisible groups may lie between the two.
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
  std::string_view t = buf_->text(p);
  return !t.empty() && t[0] == c;
}

bool Cursor::punct(char c) {
  if (!peek_punct(c)) return false;
  pos_ = pos() + 1;
  return true;
}

bool Cursor::punct_joint(char c) {
  uint32_t p = pos();
  if (!peek_punct(c) || buf_->at(p).flag != static_cast<uint8_t>(Spacing::Joint)) return false;
  pos_ = p + 1;
  return true;
}

// Looks ahead on a copy, so this cursor stays put. The first character must be joint, so two
// colons written apart do not form a path separator.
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

std::optional<uint32_t> Cursor::literal() {
  uint32_t p = pos();
  if (p >= end_ || buf_->at(p).kind != Entry::Kind::Literal) return std::nullopt;
  pos_ = p + 1;
  return p;
}

bool Cursor::peek_lifetime() const {
  Cursor c = *this;
  return c.lifetime().has_value();
}

// Works on a copy that is stored back only after both parts match; a lone quote leaves the cursor
// where it was.
std::optional<uint32_t> Cursor::lifetime() {
  Cursor c = *this;
  uint32_t p = c.pos();
  if (!c.punct_joint('\'')) return std::nullopt;
  if (!c.ident()) return std::nullopt;
  *this = c;
  return p;
}

bool Cursor::peek_group(Delimiter d) const {
  uint32_t p = pos();
  return p < end_ && buf_->at(p).kind == Entry::Kind::Open && buf_->at(p).flag == static_cast<uint8_t>(d);
}

// Returns the index of the Open and a cursor over the contents, and moves this cursor past the
// Close. For an Open at 4 matched at 9, the inner cursor covers 5 up to but not including 9, and
// this one goes on at 10.
std::optional<std::pair<uint32_t, Cursor>> Cursor::group(Delimiter d) {
  if (d == Delimiter::None || !peek_group(d)) return std::nullopt;
  uint32_t p = pos();
  uint32_t close = buf_->at(p).match;
  pos_ = close + 1;
  return std::make_pair(p, Cursor(*buf_, p + 1, close));
}

// Takes an invisible group as a unit, which group cannot do because pos() steps inside it.
std::optional<std::pair<uint32_t, Cursor>> Cursor::none_group() {
  // Skip only the Closes of invisible groups already entered, not new Opens.
  uint32_t p = pos_;
  while (p < end_ && buf_->at(p).kind == Entry::Kind::Close) ++p;
  if (p >= end_) return std::nullopt;
  const Entry& e = buf_->at(p);
  if (e.kind != Entry::Kind::Open || e.flag != static_cast<uint8_t>(Delimiter::None)) return std::nullopt;
  pos_ = e.match + 1;
  return std::make_pair(p, Cursor(*buf_, p + 1, e.match));
}

// Takes one token or one whole visible group and returns the index where it begins. An invisible
// group is entered, so only its first token tree is taken.
std::optional<uint32_t> Cursor::token_tree() {
  uint32_t p = pos();
  if (p >= end_) return std::nullopt;
  const Entry& e = buf_->at(p);
  pos_ = e.kind == Entry::Kind::Open ? e.match + 1 : p + 1;
  return p;
}

}  // namespace zel
