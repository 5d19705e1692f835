// Identifier validity by the Unicode XID rules.
#include "tokens/ident.h"

#include "tokens/code_ranges.h"
#include "tokens/literal.h"
#include "tokens/utf8.h"

namespace zel {
namespace {

#include "tokens/xid_tables.inc"

bool ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

String invalid_ident_message(Str text) {
  // The token model prints the text with Rust's debug quoting, which for
  // the characters that matter here is the plain string literal form.
  String msg = "`";
  msg += quote_string(text);
  msg += "` is not a valid identifier";
  return msg;
}

}  // namespace zel
