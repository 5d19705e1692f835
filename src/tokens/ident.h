// Identifier validity by the Unicode XID rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

/// True for characters of the Unicode XID_Start property.
bool is_xid_start(char32_t c);
/// True for characters of the Unicode XID_Continue property.
bool is_xid_continue(char32_t c);

/// Decodes the UTF-8 scalar starting at byte `pos` of `text` into `out`;
/// returns its length in bytes, or 0 when the bytes there are no valid UTF-8
/// (truncated, overlong, surrogate or beyond U+10FFFF) or `pos` is at the end.
size_t decode_utf8(std::string_view text, size_t pos, char32_t& out);

/// True when `text` is one identifier as the compiler's token model accepts
/// it in `Ident::new`: `_`, or an XID_Start (or `_`) followed by XID_Continue
/// characters; keywords included, `r#` prefixes and invalid UTF-8 excluded.
bool is_valid_ident(std::string_view text);

/// The token model's message for text that is no valid identifier.
std::string invalid_ident_message(std::string_view text);

}  // namespace zel
