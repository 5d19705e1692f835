// The derive table's entries on the core's side.
#pragma once

#include <cstdint>

#include "frame/bridge.h"
#include "tokens/buffer.h"
#include "tokens/parser.h"
#include "tokens/token.h"

namespace zel {

/// The derives, in the order of the derive table (bridge.h holds the list).
enum class Derive : uint32_t {
#define ZEL_DERIVE_ENUMERATOR(name) name,
  ZEL_DERIVES(ZEL_DERIVE_ENUMERATOR)
#undef ZEL_DERIVE_ENUMERATOR
};
#define ZEL_DERIVE_ONE(name) +1
inline constexpr uint32_t kDeriveCount = 0 ZEL_DERIVES(ZEL_DERIVE_ONE);
#undef ZEL_DERIVE_ONE

/// The derive's name as the user writes it.
const char* derive_name(Derive derive);

/// Runs one request: parse, the derive's steps in its order, wrapping.
/// A parse error comes back as compile-error tokens; other failures abort.
TokenStream expand(Derive derive, const Buffer& input);

/// `::core::compile_error! { "..." }` with the message, at its span range.
TokenStream render_parse_error(const ParseError& error);

}  // namespace zel
