/*
 * Runs one request from parsed input to finished impl tokens. expand parses the definition,
 * returns a parse error as compile-error tokens, and otherwise sends the derive to its generator.
 * Most derives resolve a TraitCrate, hand its path to the generator and let it wrap the result;
 * ZelOps needs no path and returns its impl unwrapped. Whether the shape or the path is looked at
 * first differs between the derives, and that order decides which problem is reported when both
 * are present.
 */
#include "request/expand.h"

#include "base/abort.h"
#include "quote/quote.h"
#include "request/generators.h"
#include "request/newtype.h"
#include "request/trait_crate.h"

namespace zel {

namespace {

constexpr const char* kOnlyNewtypes = "This trait can only be derived for newtypes";

// Unwraps the field's type for derives that have no other form; a definition that is no newtype
// ends the request here.
TokenStream require_newtype(const Buffer& input, const TypeDefinition& def) {
  Maybe<TokenStream> inner = newtype_inner(input, def);
  if (!inner) abort_request(kOnlyNewtypes);
  return move(*inner);
}

using NewtypeGenerator = TokenStream (*)(const TokenStream&, const TokenStream&, const TokenStream&);

// The result is called without a null check in expand, so a derive added to the shared case group
// there needs its line here as well.
NewtypeGenerator newtype_generator(Derive d) {
  switch (d) {
    case Derive::ZelCast: return zel_cast_impl;
    case Derive::Zero: return zero_impl;
    case Derive::One: return one_impl;
    case Derive::Zel: return zel_impl;
    case Derive::Float: return float_impl;
    case Derive::Signed: return signed_impl;
    default: return nullptr;
  }
}

}  // namespace

TokenStream expand(Derive derive, const Buffer& input) {
  ParseResult parsed = parse_type_definition(input);
  if (!parsed.definition) {
    // This is an ordinary return, not an abort, so the caller sees a successful expansion whose
    // tokens carry the error.
    return render_parse_error(input, parsed.error);
  }
  const TypeDefinition& def = *parsed.definition;
  const TokenStream name = input_stream(def.name);

  switch (derive) {
    case Derive::FromPrimitive:
    case Derive::ToPrimitive: {
      // The path is resolved before the shape is looked at.
      TraitCrate path = TraitCrate::from(input, def);
      Maybe<TokenStream> inner = newtype_inner(input, def);
      const ConversionForms& forms =
          derive == Derive::FromPrimitive ? kFromPrimitiveForms : kToPrimitiveForms;
      TokenStream impl = conversion_impl(forms, input, def, inner, path.tokens());
      return path.wrap(move(impl));
    }
    case Derive::ZelOps: {
      TokenStream inner = require_newtype(input, def);
      return zel_ops_impl(name, inner);
    }
    case Derive::Unsigned: {
      TraitCrate path = TraitCrate::from(input, def);
      return path.wrap(unsigned_impl(name, path.tokens()));
    }
    case Derive::ZelCast:
    case Derive::Zero:
    case Derive::One:
    case Derive::Zel:
    case Derive::Float:
    case Derive::Signed: {
      // The shape is checked before the attributes are read.
      TokenStream inner = require_newtype(input, def);
      TraitCrate path = TraitCrate::from(input, def);
      return path.wrap(newtype_generator(derive)(name, inner, path.tokens()));
    }
  }
  // Each case above returns, so only a value that no case names gets this far.
  internal_error("unknown derive");
}

// The path and the macro name carry the start span, the brace and the message the end span, so the
// tokens together cover the whole faulty range.
TokenStream render_parse_error(const Buffer& input, const ParseError& error) {
  TokenStream out;
  out.punct(':', Spacing::Joint, error.start);
  out.punct(':', Spacing::Alone, error.start);
  out.ident("core", error.start);
  out.punct(':', Spacing::Joint, error.start);
  out.punct(':', Spacing::Alone, error.start);
  out.ident("compile_error", error.start);
  out.punct('!', Spacing::Alone, error.start);
  out.open(Delimiter::Brace, error.end);
  out.string(input.keep(error.text), error.end);
  out.close();
  return out;
}

}  // namespace zel
