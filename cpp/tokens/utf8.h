// UTF-8 text: decoding, validation and encoding of Unicode scalar values.
#pragma once

#include <cstddef>
#include "base/containers.h"

namespace zel {

/// Decodes the UTF-8 scalar starting at byte `pos` of `text` into `out`;
/// returns its length in bytes, or 0 when the bytes there are no valid UTF-8
/// (truncated, overlong, surrogate or beyond U+10FFFF) or `pos` is at the end.
size_t decode_utf8(Str text, size_t pos, char32_t& out);

/// The byte offset of the first invalid UTF-8 sequence, or nothing.
Maybe<size_t> first_invalid_utf8(Str text);

inline bool is_valid_utf8(Str text) { return !first_invalid_utf8(text); }

/// Appends the UTF-8 encoding of the scalar value `c`.
void append_utf8(String& out, char32_t c);

}  // namespace zel
