// What the derive families share with dispatch: each family's entry points
// (they take the pieces `expand` resolved: the definition's generics, which
// name the type, and INNER and PATH as streams; they return the impl tokens
// before wrapping) and the conversions' two forms.
#pragma once

#include "base/containers.h"

#include "derive/generics.h"
#include "syntax/parser.h"
#include "tokens/buffer.h"
#include "tokens/token.h"

namespace zel {

// Conversions (convert/): each has a newtype and an enumeration form,
// which `conversion_impl` chooses between.

/// A conversion's two forms: a newtype forwards to its field's type, a
/// unitary enumeration has its own body.
struct ConversionForms {
  Str trait;
  TokenStream (*of_newtype)(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path);
  /// `input` keeps the texts the form makes.
  TokenStream (*of_enum)(const Buffer& input, const TypeDefinition& def, const ImplGenerics& g,
                         const TokenStream& path);
};

/// The form that fits `def`; aborts, naming the trait, for a definition that
/// is neither a newtype nor an enumeration of unit variants.
TokenStream conversion_impl(const ConversionForms& forms, const Buffer& input, const TypeDefinition& def,
                            const ImplGenerics& g, const Maybe<TokenStream>& inner, const TokenStream& path);

extern const ConversionForms kFromPrimitiveForms;
extern const ConversionForms kToPrimitiveForms;
/// Reads the definition for a name of its own type parameter.
TokenStream zel_cast_impl(const Buffer& input, const TypeDefinition& def, const ImplGenerics& g,
                          const TokenStream& inner, const TokenStream& path);

// Arithmetic (arith/).
TokenStream zel_ops_impl(const ImplGenerics& g, const TokenStream& inner);
TokenStream zero_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path);
TokenStream one_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path);
TokenStream zel_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path);
TokenStream signed_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path);
TokenStream unsigned_impl(const ImplGenerics& g, const TokenStream& path);

// Floating point (float/).
TokenStream float_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path);

}  // namespace zel
