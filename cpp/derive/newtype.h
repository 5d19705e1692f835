// Newtype recognition: is the definition a tuple struct with one field?
#pragma once

#include "base/containers.h"

#include "syntax/parser.h"
#include "tokens/buffer.h"

namespace zel {

/// The single unnamed field's type as written, or nothing when the definition
/// is no newtype; aborts for a struct with exactly one named field.
Maybe<TokenStream> newtype_inner(const Buffer& input, const TypeDefinition& def);

}  // namespace zel
