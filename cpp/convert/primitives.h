// What FromPrimitive and ToPrimitive share: the primitive types they cover
// and the checks of an enumeration's shape.
#pragma once

#include "base/arena.h"
#include "base/containers.h"

#include "derive/generics.h"
#include "quote/quote.h"
#include "syntax/parser.h"
#include "tokens/buffer.h"
#include "tokens/token.h"

namespace zel {

/// The primitive types of the newtype forms, in the order methods are emitted.
inline constexpr Str kPrimitiveTypes[] = {"i64",   "u64", "isize", "i8",  "i16",  "i32", "i128",
                                          "usize", "u8",  "u16",   "u32", "u128", "f32", "f64"};

/// One call-site identifier per primitive type: `prefix` + type name, with
/// the texts they view.
struct PrimitiveIdents {
  explicit PrimitiveIdents(Str prefix);
  PrimitiveIdents(const PrimitiveIdents&) = delete;
  PrimitiveIdents& operator=(const PrimitiveIdents&) = delete;

  TextArena texts;
  Vec<TokenStream> idents;
};

/// A newtype's impl: `impl` expanded over #path, the #params, #ty, #where
/// and #name of `g`, #inner and, in its repetition, #method (one of
/// `methods`) with its primitive type #prim.
TokenStream per_primitive(const Quote& impl, const Vec<TokenStream>& methods, const ImplGenerics& g,
                          const TokenStream& where, const TokenStream& inner, const TokenStream& path);

/// One token per variant, re-emitting its identifier, in declaration order.
Vec<Token> variant_names(const TypeDefinition& def);

}  // namespace zel
