// What FromPrimitive and ToPrimitive share: the primitive types they cover
// and the checks of an enumeration's shape.
#pragma once

#include <string_view>
#include <vector>

#include "tokens/buffer.h"
#include "tokens/parser.h"
#include "tokens/token.h"

namespace zel {

/// The primitive types of the newtype forms, in the order methods are emitted.
inline constexpr std::string_view kPrimitiveTypes[] = {"i64",   "u64", "isize", "i8",  "i16",  "i32", "i128",
                                                       "usize", "u8",  "u16",   "u32", "u128", "f32", "f64"};

/// One call-site identifier per primitive type: `prefix` + type name.
std::vector<TokenStream> primitive_idents(std::string_view prefix);

/// Aborts at the first variant with fields, naming it, unless every variant is a unit.
void require_unit_variants(const Buffer& input, const TypeDefinition& def, std::string_view trait);

/// Aborts for a definition that is neither an enumeration nor a newtype.
[[noreturn]] void reject_neither(const Buffer& input, const TypeDefinition& def, std::string_view trait);

/// One stream per variant, re-emitting its identifier, in declaration order.
std::vector<TokenStream> variant_names(const TypeDefinition& def);

}  // namespace zel
