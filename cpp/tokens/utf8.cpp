// UTF-8 text: decoding, validation and encoding of Unicode scalar values.
#include "tokens/utf8.h"

namespace zel {

// Writes `out` only on success, so after a 0 the caller's variable keeps its old value.
size_t decode_utf8(Str text, size_t pos, char32_t& out) {
  if (pos >= text.size()) return 0;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  size_t len = 0;
  char32_t cp = 0;
  // The smallest code point that needs `len` bytes: C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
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
  // `pos` is below the size here, so the subtraction cannot wrap.
  if (text.size() - pos < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    // For E2 82 AC, `cp` goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Four bytes can carry up to 0x1FFFFF, so the upper bound needs its own test.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

Maybe<size_t> first_invalid_utf8(Str text) {
  size_t p = 0;
  while (p < text.size()) {
    // ASCII needs no decoding, and is most of any source text.
    if (static_cast<unsigned char>(text[p]) < 0x80) {
      ++p;
      continue;
    }
    char32_t c = 0;
    const size_t len = decode_utf8(text, p, c);
    // With `p` before the end, 0 can only mean malformed bytes; going on would loop forever.
    if (len == 0) return p;
    p += len;
  }
  return none;
}

void append_utf8(String& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC, the reverse of `decode_utf8`.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace zel
