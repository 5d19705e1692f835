// What an impl names of the definition it is for: its parameters, the type
// with them, and the where clause with the bounds the impl adds.
#pragma once

#include "base/containers.h"

#include "quote/quote.h"
#include "syntax/parser.h"
#include "tokens/buffer.h"
#include "tokens/token.h"

namespace zel {

struct ImplGenerics {
  /// From the definition's parameters and where clause.
  static ImplGenerics of(const Buffer& input, const TypeDefinition& def);

  TokenStream name;       // the type's name alone, as a tuple struct's constructor
  TokenStream params;     // `<'a, T: Bound, const N: usize>`: the definition's without defaults
  TokenStream ty;         // the type as the impl names it: `Name<'a, T, N>`
  TokenStream value;      // the type in an expression or a pattern: `Name::<'a, T, N>`
  TokenStream turbofish;  // `::<'a, T, N>`, for a function generic over the same parameters
  Vec<TokenStream> predicates;
  // Parameters or a where clause: a definition with neither keeps the plain form.
  bool generic = false;

  /// `where`, the definition's predicates and the bound `bound` expands
  /// to; nothing for a definition that is not generic, whose impls take no
  /// bound.
  TokenStream where_clause(const Quote& bound, std::initializer_list<Quote::Arg> args) const;
  /// The same with the bound `inner: path::trait`, which most newtype
  /// derives add.
  TokenStream where_clause(const TokenStream& inner, const TokenStream& path, Str trait) const;
  /// The definition's own where clause, without a bound added.
  TokenStream where_clause() const;
};

}  // namespace zel
