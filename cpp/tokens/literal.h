// Decoding of literal source text.
#pragma once

#include <cstddef>
#include "base/containers.h"

namespace zel {

/// The most `#`s a raw string may carry, as the compiler allows.
inline constexpr size_t kMaxRawHashes = 255;

/// The value of a string literal (`"..."`, `r"..."`, `r#"..."#`, ...), with
/// escapes and line continuations resolved. Anything else, including byte,
/// C and character literals, suffixed strings and malformed text, yields
/// nothing.
Maybe<String> string_literal_value(Str text);

/// The value of an integer literal (`42`, `0x2A`, `0o52`, `0b101010`, with
/// `_` separators and an integer type's suffix) when it is at most `limit`;
/// nothing for a larger value, a float and any other text.
Maybe<unsigned long long> integer_literal_value(Str text, unsigned long long limit);

/// The value of a hexadecimal digit, or -1 for any other character.
int hex_digit_value(char c);

/// Appends `\u{...}`: the code point in lowercase hex, without leading zeros.
void append_unicode_escape(String& out, char32_t c);

/// The character of `value` at byte `p`, moving `p` past it; U+FFFD, one
/// byte on, where the text is not UTF-8.
char32_t next_char(Str value, size_t& p);

/// The escape every string literal writes for `c` (`\"`, `\\`, `\n`, `\r`,
/// `\t`, `\0`), or null for a character that has none.
const char* string_escape(char32_t c);

/// Writes `value` as the text of a string literal: the escapes above, and
/// `\u{...}` for the C0 and C1 controls.
String quote_string(Str value);

}  // namespace zel
