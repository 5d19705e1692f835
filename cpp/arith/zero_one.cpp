// `Zero` and `One`: one procedure, two sets of names.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

// The constructor's result is wrapped in `#name(...)`; the test only reads `self.0` and returns
// the inner type's answer.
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
const Quote kZeroBound("#inner: #path::Zero");
// `One::is_one` compares, so forwarding it asks for the comparison too.
const Quote kOneBound("#inner: #path::One + ::core::cmp::PartialEq");

// `bound` is filled in with `inner` and `path` only, so it can use no other placeholder. It must
// require the trait that `trait_name` names, because the template calls `ctor` and `test` through
// that trait on the inner type.
TokenStream identity_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path,
                          const char* trait_name, const Quote& bound, const char* ctor, const char* test) {
  const TokenStream trait = ident_stream(trait_name);
  return kIdentityImpl({{"path", path},
                        {"params", g.params},
                        {"ty", g.ty},
                        {"where", g.where_clause(bound, {{"inner", inner}, {"path", path}})},
                        {"name", g.name},
                        {"inner", inner},
                        {"trait_name", trait},
                        {"ctor", ident_stream(ctor)},
                        {"test", ident_stream(test)}});
}

}  // namespace

// With these names the body of `zero` becomes `#name(<#inner as #path::Zero>::zero())`, and
// `is_zero` asks the inner type in the same way.
TokenStream zero_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path) {
  return identity_impl(g, inner, path, "Zero", kZeroBound, "zero", "is_zero");
}

// Differs from `zero_impl` in the names and in the bound, which also asks for `PartialEq`.
TokenStream one_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path) {
  return identity_impl(g, inner, path, "One", kOneBound, "one", "is_one");
}

}  // namespace zel
