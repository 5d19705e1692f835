// `ZelCast`: a newtype converts through its field's type.
#include "frame/generators.h"
#include "tokens/quote.h"

namespace zel {

TokenStream zel_cast_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  static const Quote kImpl(R"(
    impl #path::ZelCast for #name {
      #[inline]
      fn from<T: #path::ToPrimitive>(n: T) -> ::core::option::Option<Self> {
        <#inner as #path::ZelCast>::from(n).map(#name)
      }
    }
  )");
  return kImpl({{"path", path}, {"name", name}, {"inner", inner}});
}

}  // namespace zel
