// `FromPrimitive`: a newtype forwards to its field's type; a unitary
// enumeration compares the number with each variant's discriminant.
#include <cstddef>

#include "convert/primitives.h"
#include "frame/generators.h"
#include "tokens/quote.h"

namespace zel {

namespace {

// The compiler recurses once per `else if` link and overflows its stack on
// long chains (15,000 links crash it); beyond this many variants the tests
// become independent early returns, which it handles at any length.
constexpr size_t kMaxElseChain = 4096;

TokenStream from_newtype(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  static const Quote kImpl(R"(
    impl #path::FromPrimitive for #name {
      #(
        #[inline]
        fn #method(n: #ty) -> ::core::option::Option<Self> {
          <#inner as #path::FromPrimitive>::#method(n).map(#name)
        }
      )*
    }
  )");
  static const std::vector<TokenStream> kMethods = primitive_idents("from_");
  static const std::vector<TokenStream> kTypes = primitive_idents("");
  return kImpl({{"path", path}, {"name", name}, {"inner", inner}, {"method", kMethods}, {"ty", kTypes}});
}

TokenStream from_enum(const TypeDefinition& def, const TokenStream& name, const TokenStream& path) {
  // A number above `i64::MAX` would wrap to a negative discriminant.
  static const TokenStream kFromU64 = Quote(R"(
    #[inline]
    fn from_u64(n: u64) -> ::core::option::Option<Self> {
      if n as i64 >= 0 {
        Self::from_i64(n as i64)
      } else {
        ::core::option::Option::None
      }
    }
  )")({});
  static const Quote kChain(R"(
    impl #path::FromPrimitive for #name {
      #[allow(trivial_numeric_casts)]
      #[inline]
      fn from_i64(#param: i64) -> ::core::option::Option<Self> {
        #(
          if n == #name::#variant as i64 {
            ::core::option::Option::Some(#name::#variant)
          } else
        )*
        {
          ::core::option::Option::None
        }
      }
      #from_u64
    }
  )");
  static const Quote kFlat(R"(
    impl #path::FromPrimitive for #name {
      #[allow(trivial_numeric_casts)]
      #[inline]
      fn from_i64(n: i64) -> ::core::option::Option<Self> {
        #(
          if n == #name::#variant as i64 {
            return ::core::option::Option::Some(#name::#variant);
          }
        )*
        ::core::option::Option::None
      }
      #from_u64
    }
  )");
  // With no variants the number is never read.
  static const TokenStream kUsed = Quote("n")({});
  static const TokenStream kUnused = Quote("_")({});
  // The most tokens one variant's test takes, so the output is allocated once.
  constexpr size_t kTokensPerVariant = 32;

  const std::vector<TokenStream> variants = variant_names(def);
  TokenStream out;
  out.reserve(variants.size() * kTokensPerVariant + 128);
  if (variants.size() <= kMaxElseChain) {
    kChain.expand_into(out, {{"path", path},
                             {"name", name},
                             {"param", variants.empty() ? kUnused : kUsed},
                             {"variant", variants},
                             {"from_u64", kFromU64}});
  } else {
    kFlat.expand_into(out, {{"path", path}, {"name", name}, {"variant", variants}, {"from_u64", kFromU64}});
  }
  return out;
}

}  // namespace

TokenStream from_primitive_impl(const Buffer& input, const TypeDefinition& def,
                                const std::optional<TokenStream>& inner, const TokenStream& path) {
  const TokenStream name = input_stream(def.name);
  if (inner) return from_newtype(name, *inner, path);
  if (def.kind != TypeDefinition::Kind::Enum) reject_neither(input, def, "FromPrimitive");
  require_unit_variants(input, def, "FromPrimitive");
  return from_enum(def, name, path);
}

}  // namespace zel
