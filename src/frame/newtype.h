// Newtype recognition: is the definition a tuple struct with one field?
#pragma once

#include <optional>

#include "tokens/buffer.h"
#include "tokens/parser.h"

namespace zel {

/// The single unnamed field's type as written, or nothing when the definition
/// is no newtype; aborts for a struct with exactly one named field.
std::optional<TokenStream> newtype_inner(const Buffer& input, const TypeDefinition& def);

}  // namespace zel
