// `Float`: every method forwarded to the inner type, driven by the method
// table; each signature shape has one template.
#include <iterator>
#include <string>
#include <vector>

#include "float/methods.h"
#include "frame/generators.h"
#include "tokens/abort.h"
#include "tokens/quote.h"

namespace zel {

namespace {

// Each shape's signature after `fn #method` and its body, as the Rust they
// produce, in the order of FloatShape.
struct ShapeText {
  FloatShape shape;
  const char* signature;
  const char* body;
};
constexpr ShapeText kShapeTexts[] = {
    {FloatShape::Constant, "() -> Self", "#name(<#inner as #path::Float>::#method())"},
    {FloatShape::Test, "(self) -> bool", "<#inner as #path::Float>::#method(self.0)"},
    {FloatShape::Classify, "(self) -> ::core::num::FpCategory", "<#inner as #path::Float>::#method(self.0)"},
    {FloatShape::Map, "(self) -> Self", "#name(<#inner as #path::Float>::#method(self.0))"},
    {FloatShape::MapWithOther, "(self, other: Self) -> Self",
     "#name(<#inner as #path::Float>::#method(self.0, other.0))"},
    {FloatShape::MulAdd, "(self, a: Self, b: Self) -> Self",
     "#name(<#inner as #path::Float>::#method(self.0, a.0, b.0))"},
    {FloatShape::Powi, "(self, n: i32) -> Self", "#name(<#inner as #path::Float>::#method(self.0, n))"},
    {FloatShape::Powf, "(self, n: Self) -> Self", "#name(<#inner as #path::Float>::#method(self.0, n.0))"},
    {FloatShape::Log, "(self, base: Self) -> Self",
     "#name(<#inner as #path::Float>::#method(self.0, base.0))"},
    {FloatShape::SinCos, "(self) -> (Self, Self)",
     "let (x, y) = <#inner as #path::Float>::#method(self.0); (#name(x), #name(y))"},
    {FloatShape::IntegerDecode, "(self) -> (u64, i16, i8)", "<#inner as #path::Float>::#method(self.0)"},
};

constexpr bool in_shape_order() {
  for (size_t i = 0; i < std::size(kShapeTexts); ++i) {
    if (static_cast<size_t>(kShapeTexts[i].shape) != i) return false;
  }
  return true;
}
static_assert(in_shape_order(), "kShapeTexts is indexed by FloatShape");

const Quote& shape_template(FloatShape shape) {
  // Lexed once, on first use, like every template.
  static const std::vector<Quote> kTemplates = [] {
    std::vector<Quote> out;
    out.reserve(std::size(kShapeTexts));
    for (const ShapeText& t : kShapeTexts) {
      out.emplace_back("#[inline] fn #method" + std::string(t.signature) + " { " + t.body + " }");
    }
    return out;
  }();
  const auto index = static_cast<size_t>(shape);
  if (index >= kTemplates.size()) internal_error("unknown Float method shape");
  return kTemplates[index];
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
