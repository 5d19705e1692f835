// `ZelOps`: core's five binary operators, each forwarded to the inner type.
// They name no trait-library path, so the frame never wraps them.
#include "frame/generators.h"
#include "tokens/quote.h"

namespace zel {

TokenStream zel_ops_impl(const TokenStream& name, const TokenStream& inner) {
  static const Quote kImpls(R"(
    #(
      impl ::core::ops::#trait_name for #name {
        type Output = Self;
        #[inline]
        fn #method(self, other: Self) -> Self {
          #name(<#inner as ::core::ops::#trait_name>::#method(self.0, other.0))
        }
      }
    )*
  )");
  static const Vec<TokenStream> kTraits = ident_streams({"Add", "Sub", "Mul", "Div", "Rem"});
  static const Vec<TokenStream> kMethods = ident_streams({"add", "sub", "mul", "div", "rem"});
  return kImpls({{"name", name}, {"inner", inner}, {"trait_name", kTraits}, {"method", kMethods}});
}

}  // namespace zel
