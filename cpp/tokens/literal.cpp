// Decoding of literal source text.
#include "tokens/literal.h"

#include "tokens/utf8.h"

namespace zel {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// `\u{...}` with `p` just after the `u`: one to six hex digits, underscores
// after the first, naming a Unicode scalar value.
Maybe<char32_t> unicode_escape(Str text, size_t& p) {
  if (p >= text.size() || text[p] != '{') return none;
  ++p;
  // Testing the first character apart from the loop refuses both `{}` and a leading underscore.
  if (p >= text.size() || hex_digit_value(text[p]) < 0) return none;
  uint32_t value = 0;
  size_t digits = 0;
  for (; p < text.size() && text[p] != '}'; ++p) {
    if (text[p] == '_') continue;
    const int d = hex_digit_value(text[p]);
    // Underscores are skipped before the count, so six real digits are the limit; `value` then
    // stays within 24 bits and cannot overflow.
    if (d < 0 || ++digits > 6) return none;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  if (p >= text.size()) return none;
  ++p;  // the `}`
  // Six digits can still name more than the last code point, and surrogates are no scalar values.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return none;
  return static_cast<char32_t>(value);
}

// Expects `text` to start with its quote and to be valid UTF-8, which `string_literal_value`
// checks first. Refuses unknown escapes and a missing closing quote.
Maybe<String> cooked(Str text) {
  String out;
  size_t p = 1;
  const size_t n = text.size();
  while (p < n) {
    const char c = text[p];
    if (c == '"') {
      if (p + 1 != n) return none;  // a suffix, or text after the literal
      return out;
    }
    if (c == '\r') {
      // The compiler reads CRLF as LF; a lone CR may not appear.
      if (p + 1 >= n || text[p + 1] != '\n') return none;
      // Only the CR is dropped; the next pass appends the LF.
      ++p;
      continue;
    }
    // Copying byte by byte keeps longer characters whole, since no byte of a multi-byte UTF-8
    // sequence equals a quote, backslash or CR.
    if (c != '\\') {
      out += c;
      ++p;
      continue;
    }
    if (p + 1 >= n) return none;
    const char e = text[p + 1];
    p += 2;
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '0': out += '\0'; break;
      case '\'': out += '\''; break;
      case '"': out += '"'; break;
      case 'x': {
        if (p + 1 >= n) return none;
        const int hi = hex_digit_value(text[p]);
        const int lo = hex_digit_value(text[p + 1]);
        // `\x` stops at 7F, so the single byte appended is ASCII and the result stays UTF-8.
        if (hi < 0 || lo < 0 || hi > 7) return none;
        out += static_cast<char>(hi * 16 + lo);
        p += 2;
        break;
      }
      case 'u': {
        const auto cp = unicode_escape(text, p);
        if (!cp) return none;
        append_utf8(out, *cp);
        break;
      }
      case '\r':
        // `p` is already past the CR here, so this looks at the byte after it.
        if (p >= n || text[p] != '\n') return none;
        [[fallthrough]];
      case '\n':
        // A line continuation drops the line break and the whitespace after it.
        while (p < n && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r')) {
          ++p;
        }
        break;
      default: return none;
    }
  }
  return none;  // no closing quote
}

Maybe<String> raw(Str text) {
  size_t p = 1;
  const size_t n = text.size();
  while (p < n && text[p] == '#') ++p;
  const size_t hashes = p - 1;
  if (hashes > kMaxRawHashes || p >= n || text[p] != '"') return none;
  // The body ends at the first quote followed by as many hashes, which
  // must close the text.
  const size_t body = p + 1;
  // Room for the closing quote and its hashes keeps `close` from falling before `body`. For
  // `r#"a"#`, n is 6 and hashes 1, so body is 3 and close is 4; `r#"#` is refused here.
  if (n < body + 1 + hashes) return none;
  const size_t close = n - 1 - hashes;
  if (text[close] != '"') return none;
  for (size_t i = close + 1; i < n; ++i) {
    if (text[i] != '#') return none;
  }
  String out;
  out.reserve(close - body);
  for (size_t i = body; i < close; ++i) {
    const char c = text[i];
    if (c == '"') {
      // The lookahead stays in bounds: `i` is below `close`, and `hashes` more bytes follow the
      // closing quote.
      size_t h = 0;
      while (h < hashes && text[i + 1 + h] == '#') ++h;
      if (h == hashes) return none;  // closed early
    }
    if (c == '\r') {
      // A CR at the end of the body meets the closing quote here and is refused as a lone one.
      if (text[i + 1] != '\n') return none;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

// The integer types, as literal suffixes.
constexpr Str kIntegerSuffixes[] = {"u8", "u16", "u32", "u64", "u128", "usize",
                                    "i8", "i16", "i32", "i64", "i128", "isize"};

Maybe<unsigned long long> integer_literal_value(Str text, unsigned long long limit) {
  unsigned base = 10;
  size_t p = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    p = 2;
  } else if (text.empty() || text[0] < '0' || text[0] > '9') {
    return none;
  }
  unsigned long long value = 0;
  size_t digits = 0;
  for (; p < text.size(); ++p) {
    if (text[p] == '_') continue;
    const int d = hex_digit_value(text[p]);
    // The first character that is no digit of this base starts the suffix: `1e3` leaves `e3` and
    // `0b12` leaves `2`, both refused below.
    if (d < 0 || static_cast<unsigned>(d) >= base) break;
    // Tested before multiplying, so nothing wraps; the first half keeps `limit - d` from going
    // below zero. With limit 255 and value 25, digit 5 passes as 250 / 10 is 25, but digit 6 fails
    // as 249 / 10 is 24.
    if (static_cast<unsigned>(d) > limit || value > (limit - static_cast<unsigned>(d)) / base) return none;
    value = value * base + static_cast<unsigned>(d);
    ++digits;
  }
  // Reached by a prefix without digits, such as `0x_`.
  if (digits == 0) return none;
  const Str suffix = text.substr(p);
  if (suffix.empty()) return value;
  for (Str s : kIntegerSuffixes) {
    if (suffix == s) return value;
  }
  return none;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_unicode_escape(String& out, char32_t c) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  out += "\\u{";
  int shift = 20;
  while (shift > 0 && (c >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kHexDigits[(c >> shift) & 0xF];
  out += '}';
}

Maybe<String> string_literal_value(Str text) {
  if (text.empty() || !is_valid_utf8(text)) return none;
  if (text[0] == '"') return cooked(text);
  if (text[0] == 'r') return raw(text);
  return none;
}

// Advances `p` even on a bad byte, so a caller's loop over `value` always ends.
char32_t next_char(Str value, size_t& p) {
  char32_t c = 0;
  const size_t len = decode_utf8(value, p, c);
  if (len == 0) {
    // A string literal holds only UTF-8; stand in for each bad byte.
    ++p;
    return 0xFFFD;
  }
  p += len;
  return c;
}

const char* string_escape(char32_t c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\0': return "\\0";
    default: return nullptr;
  }
}

String quote_string(Str value) {
  String out;
  out.reserve(value.size() + 2);
  out += '"';
  for (size_t p = 0; p < value.size();) {
    const char32_t c = next_char(value, p);
    if (const char* escape = string_escape(c)) {
      out += escape;
    } else if (is_control(c)) {
      append_unicode_escape(out, c);
    } else {
      append_utf8(out, c);
    }
  }
  out += '"';
  return out;
}

}  // namespace zel
