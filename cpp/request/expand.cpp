/*
 * Turns one derive request into the tokens of its output. The input is parsed first, and a syntax
 * error ends the request early as a compile_error! invocation. Otherwise the switch picks the
 * steps for derives with a sequence of their own, and the rest are looked up in a table of
 * generators sharing one signature. The order of the shape check and the TraitCrate step differs
 * between derives, and decides which refusal is reported when both would fail.
 */
#include "request/expand.h"

#include "base/abort.h"
#include "derive/generators.h"
#include "derive/newtype.h"
#include "derive/trait_crate.h"
#include "quote/quote.h"

namespace zel {

namespace {

constexpr const char* kOnlyNewtypes = "This trait can only be derived for newtypes";

// Yields the field's tokens or aborts the request, so callers use the result without testing it.
TokenStream require_newtype(const Buffer& input, const TypeDefinition& def) {
  Maybe<TokenStream> inner = newtype_inner(input, def);
  if (!inner) abort_request(kOnlyNewtypes);
  return move(*inner);
}

using NewtypeGenerator = TokenStream (*)(const ImplGenerics&, const TokenStream&, const TokenStream&);

/// The derives that only forward to a newtype's field, each with its
/// generator.
constexpr struct {
  Derive derive;
  NewtypeGenerator generate;
} kNewtypeDerives[] = {
    {Derive::Zero, zero_impl},   {Derive::One, one_impl},       {Derive::Zel, zel_impl},
    {Derive::Float, float_impl}, {Derive::Signed, signed_impl},
};

}  // namespace

TokenStream expand(Derive derive, const Buffer& input) {
  ParseResult parsed = parse_type_definition(input);
  if (!parsed.definition) {
    return render_parse_error(input, parsed.error);
  }
  const TypeDefinition& def = *parsed.definition;
  const ImplGenerics g = ImplGenerics::of(input, def);

  switch (derive) {
    case Derive::FromPrimitive:
    case Derive::ToPrimitive: {
      // The path is resolved before the shape is looked at.
      TraitCrate path = TraitCrate::from(input, def);
      Maybe<TokenStream> inner = newtype_inner(input, def);
      // An absent inner type is passed on here instead of aborting, so conversion_impl also
      // receives definitions that are not newtypes.
      const ConversionForms& forms =
          derive == Derive::FromPrimitive ? kFromPrimitiveForms : kToPrimitiveForms;
      TokenStream impl = conversion_impl(forms, input, def, g, inner, path.tokens());
      return path.wrap(move(impl));
    }
    case Derive::ZelOps: {
      TokenStream inner = require_newtype(input, def);
      // The only branch that returns its impl without a TraitCrate and its wrap.
      return zel_ops_impl(g, inner);
    }
    case Derive::ZelCast: {
      TokenStream inner = require_newtype(input, def);
      TraitCrate path = TraitCrate::from(input, def);
      return path.wrap(zel_cast_impl(input, def, g, inner, path.tokens()));
    }
    case Derive::Unsigned: {
      TraitCrate path = TraitCrate::from(input, def);
      return path.wrap(unsigned_impl(g, path.tokens()));
    }
    default: break;
  }
  for (const auto& d : kNewtypeDerives) {
    if (d.derive != derive) continue;
    // The shape is checked before the attributes are read.
    TokenStream inner = require_newtype(input, def);
    TraitCrate path = TraitCrate::from(input, def);
    return path.wrap(d.generate(g, inner, path.tokens()));
  }
  // Reached by a derive with neither a case above nor a row in kNewtypeDerives; a new derive needs
  // one of them.
  internal_error("unknown derive");
}

TokenStream render_parse_error(const Buffer& input, const ParseError& error) {
  TokenStream out;
  out.punct(':', Spacing::Joint, error.start);
  out.punct(':', Spacing::Alone, error.start);
  out.ident("core", error.start);
  out.punct(':', Spacing::Joint, error.start);
  out.punct(':', Spacing::Alone, error.start);
  out.ident("compile_error", error.start);
  out.punct('!', Spacing::Alone, error.start);
  // The path and `!` carry the start span and the brace group the end span, so together the tokens
  // cover the faulty range.
  out.open(Delimiter::Brace, error.end);
  out.string(input.keep(error.text), error.end);
  out.close();
  return out;
}

}  // namespace zel
