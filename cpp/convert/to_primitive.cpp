// `ToPrimitive`: a newtype forwards to its field; a unitary enumeration
// casts the matched variant to its discriminant.
#include "convert/primitives.h"
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

const Quote kToNewtype(R"(
  impl #params #path::ToPrimitive for #ty #where {
    #(
      #[inline]
      fn #method(&self) -> ::core::option::Option<#prim> {
        <#inner as #path::ToPrimitive>::#method(&self.0)
      }
    )*
  }
)");
const PrimitiveIdents kToMethods("to_");

TokenStream to_newtype(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path) {
  return per_primitive(kToNewtype, kToMethods.idents, g, g.where_clause(inner, path, "ToPrimitive"), inner,
                       path);
}

// A negative discriminant has no `u64`; casting it would wrap.
const Quote kToU64Text(R"(
  #[inline]
  fn to_u64(&self) -> ::core::option::Option<u64> {
    self.to_i64().filter(|x| *x >= 0).map(|x| x as u64)
  }
)",
                       {"x"});
const TokenStream kToU64 = kToU64Text({});
const Quote kToEnum(R"(
  impl #params #path::ToPrimitive for #ty #where {
    #[inline]
    #[allow(trivial_numeric_casts)]
    fn to_i64(&self) -> ::core::option::Option<i64> {
      ::core::option::Option::Some(match *self {
        #( #value::#variant => #value::#variant as i64, )*
      })
    }
    #to_u64
  }
)");
// An empty enumeration has no value to wrap in `Some`.
const Quote kToEmptyEnum(R"(
  impl #params #path::ToPrimitive for #ty #where {
    #[inline]
    #[allow(trivial_numeric_casts)]
    fn to_i64(&self) -> ::core::option::Option<i64> {
      match *self {}
    }
    #to_u64
  }
)");

TokenStream to_enum(const Buffer& /*input*/, const TypeDefinition& def, const ImplGenerics& g,
                    const TokenStream& path) {
  // The tokens one arm takes, so the output is allocated once.
  constexpr size_t kTokensPerVariant = 13;

  const TokenStream where = g.where_clause();
  if (def.variants.empty()) {
    return kToEmptyEnum(
        {{"path", path}, {"params", g.params}, {"ty", g.ty}, {"where", where}, {"to_u64", kToU64}});
  }
  const Vec<Token> variants = variant_names(def);
  TokenStream out;
  out.reserve(variants.size() * kTokensPerVariant + 128);
  kToEnum.expand_into(out, {{"path", path},
                            {"params", g.params},
                            {"ty", g.ty},
                            {"where", where},
                            {"value", g.value},
                            {"variant", variants},
                            {"to_u64", kToU64}});
  return out;
}

}  // namespace

const ConversionForms kToPrimitiveForms{"ToPrimitive", to_newtype, to_enum};

}  // namespace zel
