#include "convert/primitives.h"

#include <string>

#include "tokens/abort.h"
#include "tokens/quote.h"

namespace zel {

std::vector<TokenStream> primitive_idents(std::string_view prefix) {
  std::vector<TokenStream> out;
  out.reserve(std::size(kPrimitiveTypes));
  for (std::string_view t : kPrimitiveTypes) {
    std::string text(prefix);
    text += t;
    out.push_back(ident_stream(text));
  }
  return out;
}

TokenStream per_primitive(const Quote& impl, const std::vector<TokenStream>& methods, const TokenStream& name,
                          const TokenStream& inner, const TokenStream& path) {
  static const std::vector<TokenStream> kTypes = primitive_idents("");
  return impl({{"path", path}, {"name", name}, {"inner", inner}, {"method", methods}, {"ty", kTypes}});
}

TokenStream conversion_impl(const ConversionForms& forms, const Buffer& input, const TypeDefinition& def,
                            const std::optional<TokenStream>& inner, const TokenStream& path) {
  const TokenStream name = input_stream(def.name);
  if (inner) return forms.of_newtype(name, *inner, path);
  if (def.kind != TypeDefinition::Kind::Enum) {
    abort_request("`" + std::string(forms.trait) + "` can be applied only to enums and newtypes, " +
                  input.written(def.name) + " is neither");
  }
  for (const Variant& v : def.variants) {
    if (v.fields.form == Fields::Form::Unit) continue;
    abort_request("`" + std::string(forms.trait) + "` can be applied only to unitary enums and newtypes, " +
                  input.written(def.name) + "::" + input.written(v.name) + " is either struct or tuple");
  }
  return forms.of_enum(def, name, path);
}

std::vector<TokenStream> variant_names(const TypeDefinition& def) {
  std::vector<TokenStream> out;
  out.reserve(def.variants.size());
  for (const Variant& v : def.variants) out.push_back(input_stream(v.name));
  return out;
}

}  // namespace zel
