// `Zel`: parsing from a radix, delegated to the inner type.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

// `.map(#name)` passes the tuple struct's constructor as a function: an `Ok` value is wrapped, an
// `Err` goes through unchanged. That is why `FromStrRadixErr` has to be the inner type's own error
// type.
const Quote kZelImpl(R"(
    impl #params #path::Zel for #ty #where {
      type FromStrRadixErr = <#inner as #path::Zel>::FromStrRadixErr;
      #[inline]
      fn from_str_radix(s: &str, radix: u32) -> ::core::result::Result<Self, Self::FromStrRadixErr> {
        <#inner as #path::Zel>::from_str_radix(s, radix).map(#name)
      }
    }
  )",
                     {"s", "radix"});

}  // namespace

TokenStream zel_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path) {
  return kZelImpl({{"path", path},
                   {"params", g.params},
                   {"ty", g.ty},
                   {"where", g.where_clause(inner, path, "Zel")},
                   {"name", g.name},
                   {"inner", inner}});
}

}  // namespace zel
