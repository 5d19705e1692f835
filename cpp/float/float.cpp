// `Float`: every method forwarded to the inner type, driven by the method
// table; each signature shape has one template.
#include "base/containers.h"

#include "base/abort.h"
#include "derive/generators.h"
#include "float/methods.h"
#include "quote/quote.h"

namespace zel {

namespace {

// Each shape's method, forwarding to the inner type's, in the order of
// FloatShape; a `Self` it returns is wrapped back into the newtype.
struct ShapeText {
  // Has to equal the row's own position in the table, because shape_template finds a row by index
  // and never searches for it.
  FloatShape shape;
  const char* text;
  // Names the text binds itself, such as `a` and `b` in MulAdd. Quote gives them the mixed-site
  // span, so a user's constant of the same name cannot capture them; a name listed here that the
  // text never uses is an internal error at load.
  std::initializer_list<Str> locals;
};
constexpr ShapeText kShapeTexts[] = {
    {FloatShape::Constant,
     R"(
      #[inline]
      fn #method() -> Self {
        #name(<#inner as #path::Float>::#method())
      })",
     {}},
    {FloatShape::Test,
     R"(
      #[inline]
      fn #method(self) -> bool {
        <#inner as #path::Float>::#method(self.0)
      })",
     {}},
    {FloatShape::Classify,
     R"(
      #[inline]
      fn #method(self) -> ::core::num::FpCategory {
        <#inner as #path::Float>::#method(self.0)
      })",
     {}},
    {FloatShape::Map,
     R"(
      #[inline]
      fn #method(self) -> Self {
        #name(<#inner as #path::Float>::#method(self.0))
      })",
     {}},
    {FloatShape::MapWithOther,
     R"(
      #[inline]
      fn #method(self, other: Self) -> Self {
        #name(<#inner as #path::Float>::#method(self.0, other.0))
      })",
     {"other"}},
    {FloatShape::MulAdd,
     R"(
      #[inline]
      fn #method(self, a: Self, b: Self) -> Self {
        #name(<#inner as #path::Float>::#method(self.0, a.0, b.0))
      })",
     {"a", "b"}},
    {FloatShape::Powi,
     R"(
      #[inline]
      fn #method(self, n: i32) -> Self {
        #name(<#inner as #path::Float>::#method(self.0, n))
      })",
     {"n"}},
    {FloatShape::Powf,
     R"(
      #[inline]
      fn #method(self, n: Self) -> Self {
        #name(<#inner as #path::Float>::#method(self.0, n.0))
      })",
     {"n"}},
    {FloatShape::Log,
     R"(
      #[inline]
      fn #method(self, base: Self) -> Self {
        #name(<#inner as #path::Float>::#method(self.0, base.0))
      })",
     {"base"}},
    {FloatShape::SinCos,
     R"(
      #[inline]
      fn #method(self) -> (Self, Self) {
        let (x, y) = <#inner as #path::Float>::#method(self.0);
        (#name(x), #name(y))
      })",
     {"x", "y"}},
    {FloatShape::IntegerDecode,
     R"(
      #[inline]
      fn #method(self) -> (u64, i16, i8) {
        <#inner as #path::Float>::#method(self.0)
      })",
     {}},
};

constexpr bool in_shape_order() {
  for (size_t i = 0; i < array_size(kShapeTexts); ++i) {
    if (static_cast<size_t>(kShapeTexts[i].shape) != i) return false;
  }
  return true;
}
// This checks only the rows that exist: an enumerator added at the end of FloatShape without a row
// still compiles, and the bounds check in shape_template stops it during expansion.
static_assert(in_shape_order(), "kShapeTexts is indexed by FloatShape");

// Quote cannot be copied, so each one is built in place; reserving first keeps growth from moving
// those already read.
const Vec<Quote> kShapeTemplates = [] {
  Vec<Quote> out;
  out.reserve(array_size(kShapeTexts));
  for (const ShapeText& t : kShapeTexts) out.emplace_back(t.text, t.locals);
  return out;
}();

const Quote& shape_template(FloatShape shape) {
  const auto index = static_cast<size_t>(shape);
  if (index >= kShapeTemplates.size()) internal_error("unknown Float method shape");
  return kShapeTemplates[index];
}

// Entry i belongs to kFloatMethods[i]; float_impl relies on the two sharing one index.
const Vec<TokenStream> kFloatMethodNames = [] {
  Vec<TokenStream> out;
  for (const FloatMethod& m : kFloatMethods) out.push_back(ident_stream(m.name));
  return out;
}();

// `#methods` must occur only once here, since expand_into takes over an owned stream only for a
// placeholder used once.
const Quote kFloatImpl("impl #params #path::Float for #ty #where { #methods }");

}  // namespace

TokenStream float_impl(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path) {
  // Room for the methods and for the impl around them, which then takes this
  // stream over instead of copying it.
  constexpr size_t kRoom = kFloatMethodCount * 36 + 64;
  TokenStream methods;
  // 57 * 36 + 64 gives room for 2116 tokens. If the whole impl needs more, the output is the same
  // but gets a buffer of its own.
  methods.reserve(kRoom);
  for (size_t i = 0; i < kFloatMethodCount; ++i) {
    // Entry 23, `powi`, has shape 6 and so expands the Powi template. Every template gets all four
    // arguments, though Test, for one, has no `#name`: an unused argument is ignored, while a
    // missing one is an internal error.
    shape_template(kFloatMethods[i].shape)
        .expand_into(methods,
                     {{"method", kFloatMethodNames[i]}, {"name", g.name}, {"inner", inner}, {"path", path}});
  }
  // An Arg holds only a pointer to its stream, so each stream must live until this call returns.
  // The move selects the owned kind of Arg, after which `methods` must not be read.
  return kFloatImpl({{"path", path},
                     {"params", g.params},
                     {"ty", g.ty},
                     {"where", g.where_clause(inner, path, "Float")},
                     {"methods", move(methods)}});
}

}  // namespace zel
