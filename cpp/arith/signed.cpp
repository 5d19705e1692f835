// `Signed` forwards five sign operations; `Unsigned` is a marker.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

const Quote kSignedImpl(R"(
    impl #path::Signed for #name {
      #[inline]
      fn abs(&self) -> Self {
        #name(<#inner as #path::Signed>::abs(&self.0))
      }
      #[inline]
      fn abs_sub(&self, other: &Self) -> Self {
        #name(<#inner as #path::Signed>::abs_sub(&self.0, &other.0))
      }
      #[inline]
      fn signum(&self) -> Self {
        #name(<#inner as #path::Signed>::signum(&self.0))
      }
      #[inline]
      fn is_positive(&self) -> bool {
        <#inner as #path::Signed>::is_positive(&self.0)
      }
      #[inline]
      fn is_negative(&self) -> bool {
        <#inner as #path::Signed>::is_negative(&self.0)
      }
    }
  )");

const Quote kUnsignedImpl("impl #path::Unsigned for #name {}");

}  // namespace

TokenStream signed_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  return kSignedImpl({{"path", path}, {"name", name}, {"inner", inner}});
}

TokenStream unsigned_impl(const TokenStream& name, const TokenStream& path) {
  return kUnsignedImpl({{"path", path}, {"name", name}});
}

}  // namespace zel
