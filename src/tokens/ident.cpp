// Identifier validity by the Unicode XID rules.
#include "tokens/ident.h"

#include "tokens/code_ranges.h"
#include "tokens/literal.h"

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

size_t decode_utf8(std::string_view text, size_t pos, char32_t& out) {
  if (pos >= text.size()) return 0;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;  // continuation byte or 0xF8..0xFF
  }
  if (text.size() - pos < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

bool is_valid_ident(std::string_view text) {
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

std::string invalid_ident_message(std::string_view text) {
  // The token model prints the text with Rust's debug quoting, which for
  // the characters that matter here is the plain string literal form.
  std::string msg = "`";
  msg += quote_string(text);
  msg += "` is not a valid identifier";
  return msg;
}

}  // namespace zel
