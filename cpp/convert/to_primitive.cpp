// `ToPrimitive`: a newtype forwards to its field; a unitary enumeration
// casts the matched variant to its discriminant.
#include "convert/primitives.h"
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

const Quote kToNewtype(R"(
  impl #path::ToPrimitive for #name {
    #(
      #[inline]
      fn #method(&self) -> ::core::option::Option<#ty> {
        <#inner as #path::ToPrimitive>::#method(&self.0)
      }
    )*
  }
)");
const PrimitiveIdents kToMethods("to_");

TokenStream to_newtype(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  return per_primitive(kToNewtype, kToMethods.idents, name, inner, path);
}

// A negative discriminant has no `u64`; casting it would wrap.
const Quote kToU64Text(R"(
  #[inline]
  fn to_u64(&self) -> ::core::option::Option<u64> {
    self.to_i64().filter(|x| *x >= 0).map(|x| x as u64)
  }
)");
const TokenStream kToU64 = kToU64Text({});
const Quote kToEnum(R"(
  impl #path::ToPrimitive for #name {
    #[inline]
    #[allow(trivial_numeric_casts)]
    fn to_i64(&self) -> ::core::option::Option<i64> {
      ::core::option::Option::Some(match *self {
        #( #name::#variant => #name::#variant as i64, )*
      })
    }
    #to_u64
  }
)");
// An empty enumeration has no value to wrap in `Some`.
const Quote kToEmptyEnum(R"(
  impl #path::ToPrimitive for #name {
    #[inline]
    #[allow(trivial_numeric_casts)]
    fn to_i64(&self) -> ::core::option::Option<i64> {
      match *self {}
    }
    #to_u64
  }
)");

TokenStream to_enum(const Buffer& /*input*/, const TypeDefinition& def, const TokenStream& name,
                    const TokenStream& path) {
  // The tokens one arm takes, so the output is allocated once.
  constexpr size_t kTokensPerVariant = 13;

  if (def.variants.empty()) return kToEmptyEnum({{"path", path}, {"name", name}, {"to_u64", kToU64}});
  const Vec<Token> variants = variant_names(def);
  TokenStream out;
  out.reserve(variants.size() * kTokensPerVariant + 128);
  kToEnum.expand_into(out, {{"path", path}, {"name", name}, {"variant", variants}, {"to_u64", kToU64}});
  return out;
}

}  // namespace

const ConversionForms kToPrimitiveForms{"ToPrimitive", to_newtype, to_enum};

}  // namespace zel
