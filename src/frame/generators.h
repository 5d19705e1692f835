// The generators, one per derive family. Each takes the pieces the frame
// resolved (NAME, INNER, PATH as streams) and returns the impl tokens before
// wrapping; the frame decides the order of the steps around them.
#pragma once

#include "base/containers.h"

#include "convert/primitives.h"
#include "tokens/buffer.h"
#include "tokens/parser.h"
#include "tokens/token.h"

namespace zel {

// Conversions (src/convert/): each has a newtype and an enumeration form,
// which `conversion_impl` chooses between.
extern const ConversionForms kFromPrimitiveForms;
extern const ConversionForms kToPrimitiveForms;
TokenStream zel_cast_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path);

// Arithmetic (src/arith/).
TokenStream zel_ops_impl(const TokenStream& name, const TokenStream& inner);
TokenStream zero_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path);
TokenStream one_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path);
TokenStream zel_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path);
TokenStream signed_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path);
TokenStream unsigned_impl(const TokenStream& name, const TokenStream& path);

// Floating point (src/float/).
TokenStream float_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path);

}  // namespace zel
