// The derive table's entries on the core's side.
#pragma once

#include <cstdint>

#include "tokens/buffer.h"
#include "tokens/parser.h"
#include "tokens/token.h"

namespace zel {

/// The derives, in the order of the derive table.
enum class Derive : uint32_t {
  FromPrimitive,
  ToPrimitive,
  ZelOps,
  ZelCast,
  Zero,
  One,
  Zel,
  Float,
  Signed,
  Unsigned,
};
inline constexpr uint32_t kDeriveCount = 10;

/// Runs one request: parse, the derive's steps in its order, wrapping.
/// A parse error comes back as compile-error tokens; other failures abort.
TokenStream expand(Derive derive, const Buffer& input);

/// `::core::compile_error! { "..." }` for each message, at its span range.
TokenStream render_parse_error(const ParseError& error);

}  // namespace zel
