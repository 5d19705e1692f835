#include "convert/primitives.h"

#include "base/containers.h"

#include "base/abort.h"
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

PrimitiveIdents::PrimitiveIdents(Str prefix) {
  idents.reserve(array_size(kPrimitiveTypes));
  for (Str t : kPrimitiveTypes) idents.push_back(ident_stream(texts.keep(prefix + t)));
}

namespace {

const PrimitiveIdents kPrimitiveTypeIdents("");

// The conversions read a discriminant as `i64`: one outside it would wrap, so
// a representation that can hold such values gets a check per variant. Each
// compares in a type that holds both the representation and `i64::MAX`
// (`u64` for `usize` too, which is never wider), so nothing wraps there.
const Quote kFitsUnsigned(R"(
  const _: () = ::core::assert!(i64::MAX as #ty >= #name::#variant as #ty, #message);
)");
const Quote kFitsSigned(R"(
  const _: () = {
    ::core::assert!(#name::#variant as i128 >= i64::MIN as i128, #message);
    ::core::assert!(i64::MAX as i128 >= #name::#variant as i128, #message);
  };
)");
const TokenStream kU64 = ident_stream("u64");
const TokenStream kU128 = ident_stream("u128");

/// The `u64`, `u128`, `usize` or `i128` of a `#[repr(...)]`: the
/// representations whose values may lie outside `i64`.
Maybe<Str> wide_repr(const Buffer& input, const TypeDefinition& def) {
  for (const Attribute& attr : def.attrs) {
    if (attr.form != Attribute::Form::List || attr.leading_colons || attr.path.size() != 1 ||
        input.text(attr.path[0]) != "repr" || attr.args.empty() ||
        !input.at(attr.args.begin).is_open(Delimiter::Parenthesis)) {
      continue;
    }
    for (uint32_t i = attr.args.begin; i < attr.args.end; ++i) {
      if (!input.at(i).is(Entry::Kind::Ident)) continue;
      const Str t = input.text(i);
      if (t == "u64" || t == "u128" || t == "usize" || t == "i128") return t;
    }
  }
  return none;
}

/// Appends, for an enumeration whose representation may hold values outside
/// `i64`, a constant assertion per variant that fails to compile, at the
/// variant, when its discriminant does not fit.
void append_fit_checks(TokenStream& out, const Buffer& input, const TypeDefinition& def,
                       const TokenStream& name) {
  const Maybe<Str> repr = wide_repr(input, def);
  if (!repr) return;
  const bool is_signed = *repr == "i128";
  const TokenStream& ty = *repr == "u128" ? kU128 : kU64;
  const String type_name = input.written(def.name);
  for (const Variant& v : def.variants) {
    const Span at = static_cast<Span>(v.name);
    TokenStream message;
    message.string(
        input.keep(concat({"the discriminant of `", type_name, "::", input.written(v.name),
                           "` does not fit in `i64`, as `FromPrimitive` and `ToPrimitive` require"})),
        at);
    const size_t first = out.size();
    (is_signed ? kFitsSigned : kFitsUnsigned)
        .expand_into(out,
                     {{"name", name}, {"variant", input_stream(v.name)}, {"ty", ty}, {"message", message}});
    // The error is about the variant, so it points there.
    for (size_t i = first; i < out.size(); ++i) {
      if (out.tokens()[i].span == kCallSite) out.tokens()[i].span = at;
    }
  }
}

}  // namespace

TokenStream per_primitive(const Quote& impl, const Vec<TokenStream>& methods, const ImplGenerics& g,
                          const TokenStream& where, const TokenStream& inner, const TokenStream& path) {
  return impl({{"path", path},
               {"params", g.params},
               {"ty", g.ty},
               {"where", where},
               {"name", g.name},
               {"inner", inner},
               {"method", methods},
               {"prim", kPrimitiveTypeIdents.idents}});
}

TokenStream conversion_impl(const ConversionForms& forms, const Buffer& input, const TypeDefinition& def,
                            const ImplGenerics& g, const Maybe<TokenStream>& inner, const TokenStream& path) {
  if (inner) return forms.of_newtype(g, *inner, path);
  if (def.kind != TypeDefinition::Kind::Enum) {
    abort_request({"`", forms.trait, "` can be applied only to enums and newtypes, ", input.written(def.name),
                   " is neither"});
  }
  for (const Variant& v : def.variants) {
    if (v.fields.form == Fields::Form::Unit) continue;
    abort_request({"`", forms.trait, "` can be applied only to unitary enums and newtypes, ",
                   input.written(def.name), "::", input.written(v.name), " is either struct or tuple"});
  }
  TokenStream out = forms.of_enum(input, def, g, path);
  append_fit_checks(out, input, def, g.name);
  return out;
}

Vec<Token> variant_names(const TypeDefinition& def) {
  Vec<Token> out(def.variants.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = input_token(def.variants[i].name);
  return out;
}

}  // namespace zel
