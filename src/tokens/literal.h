// Decoding of literal source text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

/// The most `#`s a raw string may carry, as the compiler allows.
inline constexpr size_t kMaxRawHashes = 255;

/// The value of a string literal (`"..."`, `r"..."`, `r#"..."#`, ...), with
/// escapes and line continuations resolved. Anything else, including byte,
/// C and character literals, suffixed strings and malformed text, yields
/// nothing.
std::optional<std::string> string_literal_value(std::string_view text);

/// Writes `value` as the text of a plain string literal, escaping what needs
/// it; `escape_single_quote` also writes `'` as `\'`, as the compiler does in
/// the literals it makes of doc comments.
std::string quote_string(std::string_view value, bool escape_single_quote = false);

}  // namespace zel
