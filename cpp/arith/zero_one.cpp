// `Zero` and `One`: one procedure, two sets of names.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

const Quote kIdentityImpl(R"(
    impl #params #path::#trait_name for #ty #where {
      #[inline]
      fn #ctor() -> Self {
        #name(<#inner as #path::#trait_name>::#ctor())
      }
      #[inline]
      fn #test(&self) -> bool {
        <#inner as #path::#trait_name>::#test(&self.0)
      }
    }
  )");
const Quote kIdentityBound("#inner: #path::#trait_name");

TokenStream identity_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path,
                          const char* trait_name, const char* ctor, const char* test) {
  const TokenStream trait = ident_stream(trait_name);
  return kIdentityImpl({{"path", path},
                        {"params", g.params},
                        {"ty", g.ty},
                        {"where", g.where_clause(kIdentityBound, {{"inner", inner}, {"path", path}, {"trait_name", trait}})},
                        {"name", g.name},
                        {"inner", inner},
                        {"trait_name", trait},
                        {"ctor", ident_stream(ctor)},
                        {"test", ident_stream(test)}});
}

}  // namespace

TokenStream zero_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path) {
  return identity_impl(g, inner, path, "Zero", "zero", "is_zero");
}

TokenStream one_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path) {
  return identity_impl(g, inner, path, "One", "one", "is_one");
}

}  // namespace zel
