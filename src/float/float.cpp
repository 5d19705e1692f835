// `Float`: every method forwarded to the inner type, driven by the method
// table; each signature shape has one template.
#include "base/containers.h"

#include "float/methods.h"
#include "frame/generators.h"
#include "tokens/abort.h"
#include "tokens/quote.h"

namespace zel {

namespace {

// Each shape's parameters, the arguments they pass to the inner type's method,
// and the return type, in the order of FloatShape. A `Self` in the result is
// wrapped back into the newtype.
struct ShapeText {
  FloatShape shape;
  const char* params;
  const char* args;
  Str result;
};
constexpr ShapeText kShapeTexts[] = {
    {FloatShape::Constant, "", "", "Self"},
    {FloatShape::Test, "self", "self.0", "bool"},
    {FloatShape::Classify, "self", "self.0", "::core::num::FpCategory"},
    {FloatShape::Map, "self", "self.0", "Self"},
    {FloatShape::MapWithOther, "self, other: Self", "self.0, other.0", "Self"},
    {FloatShape::MulAdd, "self, a: Self, b: Self", "self.0, a.0, b.0", "Self"},
    {FloatShape::Powi, "self, n: i32", "self.0, n", "Self"},
    {FloatShape::Powf, "self, n: Self", "self.0, n.0", "Self"},
    {FloatShape::Log, "self, base: Self", "self.0, base.0", "Self"},
    {FloatShape::SinCos, "self", "self.0", "(Self, Self)"},
    {FloatShape::IntegerDecode, "self", "self.0", "(u64, i16, i8)"},
};

constexpr bool in_shape_order() {
  for (size_t i = 0; i < array_size(kShapeTexts); ++i) {
    if (static_cast<size_t>(kShapeTexts[i].shape) != i) return false;
  }
  return true;
}
static_assert(in_shape_order(), "kShapeTexts is indexed by FloatShape");

const Quote& shape_template(FloatShape shape) {
  // Lexed once, on first use, like every template.
  static const Vec<Quote> kTemplates = [] {
    Vec<Quote> out;
    out.reserve(array_size(kShapeTexts));
    for (const ShapeText& t : kShapeTexts) {
      const String call = String("<#inner as #path::Float>::#method(") + t.args + ")";
      String body = call;
      if (t.result == "Self") {
        body = "#name(" + call + ")";
      } else if (t.result == "(Self, Self)") {
        body = "let (x, y) = " + call + "; (#name(x), #name(y))";
      }
      out.emplace_back("#[inline] fn #method(" + String(t.params) + ") -> " + String(t.result) + " { " +
                       body + " }");
    }
    return out;
  }();
  const auto index = static_cast<size_t>(shape);
  if (index >= kTemplates.size()) internal_error("unknown Float method shape");
  return kTemplates[index];
}

}  // namespace

TokenStream float_impl(const TokenStream& name, const TokenStream& inner, const TokenStream& path) {
  // Room for every method (about 34 tokens each) and for the impl and the
  // block around them, which take this stream over instead of copying it.
  constexpr size_t kRoom = kFloatMethodCount * 36 + 64;
  static const Vec<TokenStream> kNames = [] {
    Vec<TokenStream> out;
    for (const FloatMethod& m : kFloatMethods) out.push_back(ident_stream(m.name));
    return out;
  }();
  TokenStream methods;
  methods.reserve(kRoom);
  for (size_t i = 0; i < kFloatMethodCount; ++i) {
    shape_template(kFloatMethods[i].shape)
        .expand_into(methods, {{"method", kNames[i]}, {"name", name}, {"inner", inner}, {"path", path}});
  }
  static const Quote kImpl("impl #path::Float for #name { #methods }");
  return kImpl({{"path", path}, {"name", name}, {"methods", move(methods)}});
}

}  // namespace zel
