// `ZelCast`: a newtype converts through its field's type.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

const Quote kZelCastImpl(R"(
    impl #path::ZelCast for #name {
      #[inline]
      fn from<T: #path::ToPrimitive>(n: T) -> ::core::option::Option<Self> {
        <#inner as #path::ZelCast>::from(n).map(#name)
      }
    }
  )");

}  // namespace

TokenStream zel_cast_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  return kZelCastImpl({{"path", path}, {"name", name}, {"inner", inner}});
}

}  // namespace zel
