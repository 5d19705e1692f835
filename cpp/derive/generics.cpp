/*
 * Splits a definition's generics into token pieces for the impl templates to splice in. `of` fills
 * them once; the `where_clause` overloads only read them, each building on the next simpler one.
 */
#include "derive/generics.h"

namespace zel {

namespace {

const Quote kInnerBound("#inner: #path::#trait");

// The parameters, each re-emitted from `part` of it, between `<` and `>`;
// nothing for none.
TokenStream angle_list(const Buffer& input, const TypeDefinition& def, Range GenericParam::*part) {
  TokenStream out;
  if (def.params.empty()) return out;
  out.punct('<');
  for (size_t i = 0; i < def.params.size(); ++i) {
    if (i > 0) out.punct(',');
    out.append(reemit(input, def.params[i].*part));
  }
  out.punct('>');
  return out;
}

}  // namespace

// For `struct W<T: Copy>(T)`, `params` is `<T: Copy>`, `ty` is `W<T>` and `value` is `W::<T>`;
// without parameters the last two are plain `W`.
ImplGenerics ImplGenerics::of(const Buffer& input, const TypeDefinition& def) {
  ImplGenerics g;
  g.name = input_stream(def.name);
  g.generic = !def.params.empty() || !def.where_clause.empty();
  g.params = angle_list(input, def, &GenericParam::decl);
  const TokenStream args = angle_list(input, def, &GenericParam::name);
  g.ty = g.name;
  g.ty.append(args);
  if (!args.empty()) {
    // Joint spacing makes the two colons read as one `::`.
    g.turbofish.punct(':', Spacing::Joint);
    g.turbofish.punct(':');
    g.turbofish.append(args);
  }
  g.value = g.name;
  g.value.append(g.turbofish);
  for (const Range& p : def.predicates) g.predicates.push_back(reemit(input, p));
  return g;
}

TokenStream ImplGenerics::where_clause(const Quote& bound, std::initializer_list<Quote::Arg> args) const {
  TokenStream out = where_clause();
  if (!generic) return out;
  // A clause with predicates already ends in a comma, so the bound can follow directly; an empty
  // one still needs the keyword.
  if (out.empty()) out.ident("where");
  bound.expand_into(out, args);
  return out;
}

TokenStream ImplGenerics::where_clause(const TokenStream& inner, const TokenStream& path, Str trait) const {
  return where_clause(kInnerBound, {{"inner", inner}, {"path", path}, {"trait", ident_stream(trait)}});
}

TokenStream ImplGenerics::where_clause() const {
  TokenStream out;
  if (predicates.empty()) return out;
  out.ident("where");
  for (const TokenStream& p : predicates) {
    out.append(p);
    out.punct(',');
  }
  return out;
}

}  // namespace zel
