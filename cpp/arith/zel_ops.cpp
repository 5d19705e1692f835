// `ZelOps`: core's five binary operators, each forwarded to the inner type.
// They name no trait-library path, so expand never wraps them.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

// The group repeats once per operator, taking the next element of `#where`, `#trait_name` and
// `#method` each time, while the single values stay the same. The first round gives an impl of
// `Add` with `fn add`.
const Quote kOpsImpls(R"(
    #(
      impl #params ::core::ops::#trait_name for #ty #where {
        type Output = Self;
        #[inline]
        fn #method(self, other: Self) -> Self {
          #name(<#inner as ::core::ops::#trait_name>::#method(self.0, other.0))
        }
      }
    )*
  )",
                      {"other"});
// `Output = #inner` is needed because the result goes straight into `#name(...)`, which takes the
// inner type.
const Quote kOpsBound("#inner: ::core::ops::#trait_name<Output = #inner>");
// Paired by index with kOpsMethods: index 2 is `Mul` here and `mul` there. An operator must be
// added to both at the same position.
const Vec<TokenStream> kOpsTraits = ident_streams({"Add", "Sub", "Mul", "Div", "Rem"});
const Vec<TokenStream> kOpsMethods = ident_streams({"add", "sub", "mul", "div", "rem"});

}  // namespace

TokenStream zel_ops_impl(const ImplGenerics& g, const TokenStream& inner) {
  Vec<TokenStream> wheres;
  // Walks the traits in order, so that clause i bounds the inner type by trait i.
  for (const TokenStream& trait : kOpsTraits) {
    wheres.push_back(g.where_clause(kOpsBound, {{"inner", inner}, {"trait_name", trait}}));
  }
  return kOpsImpls({{"params", g.params},
                    {"ty", g.ty},
                    {"where", wheres},
                    {"name", g.name},
                    {"inner", inner},
                    {"trait_name", kOpsTraits},
                    {"method", kOpsMethods}});
}

}  // namespace zel
