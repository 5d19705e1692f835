// `ZelCast`: a newtype converts through its field's type.
#include "derive/generators.h"
#include "quote/quote.h"
#include "tokens/buffer.h"

namespace zel {

namespace {

const Quote kZelCastImpl(R"(
    impl #params #path::ZelCast for #ty #where {
      #[inline]
      fn from<#t: #path::ToPrimitive>(n: #t) -> ::core::option::Option<Self> {
        <#inner as #path::ZelCast>::from(n).map(#name)
      }
    }
  )",
                         {"n"});

// Whether an identifier of `range` is `text`, raw or not.
bool names(const Buffer& input, Range range, Str text) {
  for (uint32_t i = range.begin; i < range.end; ++i) {
    if (input.at(i).is(Entry::Kind::Ident) && input.text(i) == text) return true;
  }
  return false;
}

// Whether the definition's parameters, where clause or a field's type name `text`.
bool named_in(const Buffer& input, const TypeDefinition& def, Str text) {
  if (names(input, def.generics, text) || names(input, def.where_clause, text)) return true;
  for (const Field& f : def.fields.fields) {
    if (names(input, f.type, text)) return true;
  }
  return false;
}

// `T`, or the first of `T0`, `T1`, ... that the definition does not name:
// a type parameter resolves where the user's names do, so it would take
// their place in the field's type, or a parameter's place in the bounds.
Str type_parameter(const Buffer& input, const TypeDefinition& def) {
  Str text = "T";
  for (uint32_t k = 0; named_in(input, def, text); ++k) text = input.keep("T" + to_string(k));
  return text;
}

}  // namespace

TokenStream zel_cast_impl(const Buffer& input, const TypeDefinition& def, const ImplGenerics& g,
                          const TokenStream& inner, const TokenStream& path) {
  return kZelCastImpl({{"path", path},
                       {"params", g.params},
                       {"ty", g.ty},
                       {"where", g.where_clause(inner, path, "ZelCast")},
                       {"t", ident_stream(type_parameter(input, def))},
                       {"name", g.name},
                       {"inner", inner}});
}

}  // namespace zel
