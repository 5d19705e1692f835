// `Zel`: parsing from a radix, delegated to the inner type.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

const Quote kZelImpl(R"(
    impl #path::Zel for #name {
      type FromStrRadixErr = <#inner as #path::Zel>::FromStrRadixErr;
      #[inline]
      fn from_str_radix(s: &str, radix: u32) -> ::core::result::Result<Self, Self::FromStrRadixErr> {
        <#inner as #path::Zel>::from_str_radix(s, radix).map(#name)
      }
    }
  )");

}  // namespace

TokenStream zel_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  return kZelImpl({{"path", path}, {"name", name}, {"inner", inner}});
}

}  // namespace zel
