// The trait library's crate name (`PATH` in generated code), from `#[zel_traits = ".."]` or the
// default alias, and the anonymous-const wrapping of impls that the default needs.
#pragma once

#include "syntax/parser.h"
#include "tokens/buffer.h"
#include "tokens/token.h"

namespace zel {

/// The identifier through which generated code reaches the trait library.
struct TraitCrate {
  Token ident;
  bool is_explicit = false;

  /// Resolves the path from the first `#[zel_traits ...]` attribute, or the
  /// default alias; aborts on a malformed attribute or an invalid identifier.
  static TraitCrate from(const Buffer& input, const TypeDefinition& def);

  /// The single token that interpolates as `PATH`.
  TokenStream tokens() const;

  /// The stream handed to the host: `impls` untouched when the path is
  /// explicit, otherwise inside an anonymous constant that imports the library.
  TokenStream wrap(TokenStream impls) const;
};

/// `const _: () = { extern crate zel_traits as _zel_traits; IMPLS };` with its attributes.
TokenStream anon_const_trick(TokenStream impls);

}  // namespace zel
