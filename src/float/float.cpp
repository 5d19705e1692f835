// `Float`: every method forwarded to the inner type, driven by the method
// table; each signature shape has one template.
#include "float/methods.h"
#include "frame/generators.h"
#include "tokens/abort.h"
#include "tokens/quote.h"

namespace zel {

namespace {

const Quote& shape_template(FloatShape shape) {
  switch (shape) {
    case FloatShape::Constant: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method() -> Self {
          #name(<#inner as #path::Float>::#method())
        }
      )");
      return kMethod;
    }
    case FloatShape::Test: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self) -> bool {
          <#inner as #path::Float>::#method(self.0)
        }
      )");
      return kMethod;
    }
    case FloatShape::Classify: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self) -> ::core::num::FpCategory {
          <#inner as #path::Float>::#method(self.0)
        }
      )");
      return kMethod;
    }
    case FloatShape::Map: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self) -> Self {
          #name(<#inner as #path::Float>::#method(self.0))
        }
      )");
      return kMethod;
    }
    case FloatShape::MapWithOther: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self, other: Self) -> Self {
          #name(<#inner as #path::Float>::#method(self.0, other.0))
        }
      )");
      return kMethod;
    }
    case FloatShape::MulAdd: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self, a: Self, b: Self) -> Self {
          #name(<#inner as #path::Float>::#method(self.0, a.0, b.0))
        }
      )");
      return kMethod;
    }
    case FloatShape::Powi: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self, n: i32) -> Self {
          #name(<#inner as #path::Float>::#method(self.0, n))
        }
      )");
      return kMethod;
    }
    case FloatShape::Powf: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self, n: Self) -> Self {
          #name(<#inner as #path::Float>::#method(self.0, n.0))
        }
      )");
      return kMethod;
    }
    case FloatShape::Log: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self, base: Self) -> Self {
          #name(<#inner as #path::Float>::#method(self.0, base.0))
        }
      )");
      return kMethod;
    }
    case FloatShape::SinCos: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self) -> (Self, Self) {
          let (x, y) = <#inner as #path::Float>::#method(self.0);
          (#name(x), #name(y))
        }
      )");
      return kMethod;
    }
    case FloatShape::IntegerDecode: {
      static const Quote kMethod(R"(
        #[inline]
        fn #method(self) -> (u64, i16, i8) {
          <#inner as #path::Float>::#method(self.0)
        }
      )");
      return kMethod;
    }
  }
  internal_error("unknown Float method shape");
}

}  // namespace

TokenStream float_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  TokenStream methods;
  for (const FloatMethod& m : kFloatMethods) {
    const TokenStream method = ident_stream(m.name);
    shape_template(m.shape).expand_into(
        methods, {{"method", method}, {"name", name}, {"inner", inner}, {"path", path}});
  }
  static const Quote kImpl("impl #path::Float for #name { #methods }");
  return kImpl({{"path", path}, {"name", name}, {"methods", methods}});
}

}  // namespace zel
