// `ZelOps`: core's five binary operators, each forwarded to the inner type.
// They name no trait-library path, so expand never wraps them.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

const Quote kOpsImpls(R"(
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
const Vec<TokenStream> kOpsTraits = ident_streams({"Add", "Sub", "Mul", "Div", "Rem"});
const Vec<TokenStream> kOpsMethods = ident_streams({"add", "sub", "mul", "div", "rem"});

}  // namespace

TokenStream zel_ops_impl(const TokenStream& name, const TokenStream& inner) {
  return kOpsImpls({{"name", name}, {"inner", inner}, {"trait_name", kOpsTraits}, {"method", kOpsMethods}});
}

}  // namespace zel
