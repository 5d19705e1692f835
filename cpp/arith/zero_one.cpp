// `Zero` and `One`: one procedure, two sets of names.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

const Quote kIdentityImpl(R"(
    impl #path::#trait_name for #name {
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

TokenStream identity_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path,
                          const char* trait_name, const char* ctor, const char* test) {
  return kIdentityImpl({{"path", path},
                        {"name", name},
                        {"inner", inner},
                        {"trait_name", ident_stream(trait_name)},
                        {"ctor", ident_stream(ctor)},
                        {"test", ident_stream(test)}});
}

}  // namespace

TokenStream zero_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  return identity_impl(name, inner, path, "Zero", "zero", "is_zero");
}

TokenStream one_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  return identity_impl(name, inner, path, "One", "one", "is_one");
}

}  // namespace zel
