// Identifier validity by the Unicode XID rules, and the words Rust reserves.
#include "tokens/ident.h"

#include "tokens/code_ranges.h"
#include "tokens/literal.h"
#include "tokens/utf8.h"

namespace zel {
namespace {

#include "tokens/xid_tables.inc"

bool ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Sorted, for binary search.
constexpr Str kReserved[] = {
    "Self",   "_",      "abstract", "as",     "become",  "box",    "break", "const", "continue", "crate",
    "do",     "else",   "enum",     "extern", "false",   "final",  "fn",    "for",   "if",       "impl",
    "in",     "let",    "loop",     "macro",  "match",   "mod",    "move",  "mut",   "override", "priv",
    "pub",    "ref",    "return",   "self",   "static",  "struct", "super", "trait", "true",     "type",
    "typeof", "unsafe", "unsized",  "use",    "virtual", "where",  "while", "yield",
};
// 2018 reserved the first four, 2024 `gen`.
constexpr Str kEditionKeywords[] = {"async", "await", "dyn", "try", "gen"};

}  // namespace

bool is_xid_start(char32_t c) {
  if (c < 0x80) return ascii_alpha(c);
  return in_ranges(kXidStart, c);
}

bool is_xid_continue(char32_t c) {
  if (c < 0x80) return ascii_alpha(c) || (c >= '0' && c <= '9') || c == '_';
  return in_ranges(kXidContinue, c);
}

bool is_valid_ident(Str text) {
  if (text == "_") return true;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    const size_t len = decode_utf8(text, pos, c);
    if (len == 0) return false;
    const bool ok = pos == 0 ? (c == '_' || is_xid_start(c)) : is_xid_continue(c);
    if (!ok) return false;
    pos += len;
  }
  return pos > 0;
}

bool is_reserved_word(Str text) {
  size_t lo = 0, hi = array_size(kReserved);
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (kReserved[mid] < text) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < array_size(kReserved) && kReserved[lo] == text;
}

bool is_edition_keyword(Str text) {
  for (Str k : kEditionKeywords) {
    if (text == k) return true;
  }
  return false;
}

String invalid_ident_message(Str text) {
  // The token model prints the text with Rust's debug quoting, which for
  // the characters that matter here is the plain string literal form.
  String msg = "`";
  msg += quote_string(text);
  msg += "` is not a valid identifier";
  return msg;
}

}  // namespace zel
