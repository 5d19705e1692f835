// `Signed` forwards five sign operations; `Unsigned` is a marker.
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

// The first three methods return `Self`, so their result is wrapped again in `#name(...)`; the two
// tests return `bool` and pass through. Each call names the trait in full, so an inherent method
// of the same name on the inner type is not picked instead. `self.0` requires a tuple struct.
const Quote kSignedImpl(R"(
    impl #params #path::Signed for #ty #where {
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
  )",
                        {"other"});

const Quote kUnsignedImpl("impl #params #path::Unsigned for #ty #where {}");
// A marker forwards nothing: it needs only its supertrait, on the type itself.
const Quote kUnsignedBound("#ty: #path::Zel");

}  // namespace

// The trait named for the where clause must be the one the template calls on `#inner`, or the
// generated body would use methods that its bounds do not promise.
TokenStream signed_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path) {
  return kSignedImpl({{"path", path},
                      {"params", g.params},
                      {"ty", g.ty},
                      {"where", g.where_clause(inner, path, "Signed")},
                      {"name", g.name},
                      {"inner", inner}});
}

TokenStream unsigned_impl(const ImplGenerics& g, const TokenStream& path) {
  // Two steps: the bound is filled in with its own names first, and the resulting clause then
  // stands for `#where` in the impl.
  const TokenStream where = g.where_clause(kUnsignedBound, {{"ty", g.ty}, {"path", path}});
  return kUnsignedImpl({{"path", path}, {"params", g.params}, {"ty", g.ty}, {"where", where}});
}

}  // namespace zel
