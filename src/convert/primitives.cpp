/*
 * Holds the steps shared by conversion derives that have a newtype form and an enumeration form.
 * conversion_impl picks the form: a definition with an inner type goes to of_newtype, and anything
 * else must be an enumeration of unit variants or the request aborts. per_primitive fills a
 * template from a method list and the primitive types, and variant_names yields an enumeration's
 * identifiers in declaration order.
 */
#include "convert/primitives.h"

#include "base/containers.h"

#include "base/abort.h"
#include "quote/quote.h"
#include "request/generators.h"

namespace zel {

PrimitiveIdents::PrimitiveIdents(Str prefix) {
  idents.reserve(array_size(kPrimitiveTypes));
  for (Str t : kPrimitiveTypes) idents.push_back(ident_stream(texts.keep(prefix + t)));
}

namespace {

const PrimitiveIdents kPrimitiveTypeIdents("");

}  // namespace

// The methods must follow the order of kPrimitiveTypes, because the two lists are paired by
// position.
TokenStream per_primitive(const Quote& impl, const Vec<TokenStream>& methods, const TokenStream& name,
                          const TokenStream& inner, const TokenStream& path) {
  return impl({{"path", path},
               {"name", name},
               {"inner", inner},
               {"method", methods},
               {"ty", kPrimitiveTypeIdents.idents}});
}

TokenStream conversion_impl(const ConversionForms& forms, const Buffer& input, const TypeDefinition& def,
                            const Maybe<TokenStream>& inner, const TokenStream& path) {
  const TokenStream name = input_stream(def.name);
  if (inner) return forms.of_newtype(name, *inner, path);
  if (def.kind != TypeDefinition::Kind::Enum) {
    abort_request({"`", forms.trait, "` can be applied only to enums and newtypes, ", input.written(def.name),
                   " is neither"});
  }
  // Stops at the first variant with fields, so the message names that one alone.
  for (const Variant& v : def.variants) {
    if (v.fields.form == Fields::Form::Unit) continue;
    abort_request({"`", forms.trait, "` can be applied only to unitary enums and newtypes, ",
                   input.written(def.name), "::", input.written(v.name), " is either struct or tuple"});
  }
  return forms.of_enum(input, def, name, path);
}

Vec<Token> variant_names(const TypeDefinition& def) {
  Vec<Token> out(def.variants.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = input_token(def.variants[i].name);
  return out;
}

}  // namespace zel
