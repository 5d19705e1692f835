// `FromPrimitive`: a newtype forwards to its field's type; a unitary
// enumeration compares the number with each variant's discriminant.
#include <cstddef>
#include "base/containers.h"

#include "convert/primitives.h"
#include "derive/generators.h"
#include "quote/quote.h"

namespace zel {

namespace {

// The compiler recurses once per `else if` link and overflows its stack on
// long chains. Beyond this many variants the chain is cut into chains of
// kChainPart links, each in a function of its own nested in `from_i64`,
// whose last `else` calls the next one: the compiler also checks many small
// bodies faster than one large one.
constexpr size_t kMaxElseChain = 4096;
constexpr size_t kChainPart = 64;

const Quote kFromNewtype(R"(
  impl #params #path::FromPrimitive for #ty #where {
    #(
      #[inline]
      fn #method(n: #prim) -> ::core::option::Option<Self> {
        <#inner as #path::FromPrimitive>::#method(n).map(#name)
      }
    )*
  }
)",
                         {"n"});
const PrimitiveIdents kFromMethods("from_");

TokenStream from_newtype(const ImplGenerics& g, const TokenStream& inner, const TokenStream& path) {
  return per_primitive(kFromNewtype, kFromMethods.idents, g, g.where_clause(inner, path, "FromPrimitive"),
                       inner, path);
}

// A number above `i64::MAX` would wrap to a negative discriminant.
const Quote kFromU64Text(R"(
  #[inline]
  fn from_u64(n: u64) -> ::core::option::Option<Self> {
    if n as i64 >= 0 {
      Self::from_i64(n as i64)
    } else {
      ::core::option::Option::None
    }
  }
)",
                         {"n"});
const TokenStream kFromU64 = kFromU64Text({});
const Quote kFromChain(R"(
  impl #params #path::FromPrimitive for #ty #where {
    #[allow(trivial_numeric_casts)]
    #[inline]
    fn from_i64(#param: i64) -> ::core::option::Option<Self> {
      #(
        if n == #value::#variant as i64 {
          ::core::option::Option::Some(#value::#variant)
        } else
      )*
      {
        ::core::option::Option::None
      }
    }
    #from_u64
  }
)",
                       {"n"});
// The type rather than `Self`, which a nested function cannot name; it
// takes the impl's parameters, which it cannot name either, as its own.
const Quote kFromPart(R"(
  fn #part #params (n: i64) -> ::core::option::Option<#ty> #where {
    #(
      if n == #value::#variant as i64 {
        ::core::option::Option::Some(#value::#variant)
      } else
    )*
    {
      #rest
    }
  }
)",
                      {"n"});
const Quote kFromParts(R"(
  impl #params #path::FromPrimitive for #ty #where {
    #[allow(trivial_numeric_casts)]
    #[inline]
    fn from_i64(n: i64) -> ::core::option::Option<Self> {
      #parts
      #first #turbofish (n)
    }
    #from_u64
  }
)",
                       {"n"});
const Quote kFromNextPart("#part #turbofish (n)", {"n"});
const Quote kNoneText("::core::option::Option::None");
const TokenStream kNone = kNoneText({});
// With no variants the number is never read.
const TokenStream kUsedParam = local_stream("n");
const TokenStream kUnusedParam = ident_stream("_");

TokenStream from_enum(const Buffer& input, const TypeDefinition& def, const ImplGenerics& g,
                      const TokenStream& path) {
  // The most tokens one variant's test takes, so the output is allocated once.
  constexpr size_t kTokensPerVariant = 32;

  const Vec<Token> variants = variant_names(def);
  const size_t room = variants.size() * kTokensPerVariant + 128;
  const TokenStream where = g.where_clause();
  TokenStream out;
  if (variants.size() <= kMaxElseChain) {
    out.reserve(room);
    kFromChain.expand_into(out, {{"path", path},
                                 {"params", g.params},
                                 {"ty", g.ty},
                                 {"where", where},
                                 {"value", g.value},
                                 {"param", variants.empty() ? kUnusedParam : kUsedParam},
                                 {"variant", variants},
                                 {"from_u64", kFromU64}});
  } else {
    auto part_name = [&input](size_t k) { return ident_stream(input.keep("__from_i64_" + to_string(k))); };
    // The parts hold nearly every token: the impl takes their buffer over.
    TokenStream parts;
    parts.reserve(room);
    Vec<Token> chain;
    for (size_t start = 0, k = 0; start < variants.size(); start += kChainPart, ++k) {
      const size_t end = variants.size() - start > kChainPart ? start + kChainPart : variants.size();
      chain.assign(variants.begin() + start, variants.begin() + end);
      const TokenStream rest = end < variants.size()
                                   ? kFromNextPart({{"part", part_name(k + 1)}, {"turbofish", g.turbofish}})
                                   : kNone;
      kFromPart.expand_into(parts, {{"part", part_name(k)},
                                    {"params", g.params},
                                    {"ty", g.ty},
                                    {"where", where},
                                    {"value", g.value},
                                    {"variant", chain},
                                    {"rest", rest}});
    }
    kFromParts.expand_into(out, {{"path", path},
                                 {"params", g.params},
                                 {"ty", g.ty},
                                 {"where", where},
                                 {"parts", move(parts)},
                                 {"first", part_name(0)},
                                 {"turbofish", g.turbofish},
                                 {"from_u64", kFromU64}});
  }
  return out;
}

}  // namespace

const ConversionForms kFromPrimitiveForms{"FromPrimitive", from_newtype, from_enum};

}  // namespace zel
