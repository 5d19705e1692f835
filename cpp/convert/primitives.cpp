#include "convert/primitives.h"

#include "base/containers.h"

#include "base/abort.h"
#include "derive/generators.h"
#include "quote/quote.h"
#include "tokens/literal.h"

namespace zel {

PrimitiveIdents::PrimitiveIdents(Str prefix) {
  idents.reserve(array_size(kPrimitiveTypes));
  for (Str t : kPrimitiveTypes) idents.push_back(ident_stream(texts.keep(prefix + t)));
}

namespace {

const PrimitiveIdents kPrimitiveTypeIdents("");

constexpr unsigned long long kI64Max = 9223372036854775807ULL;

// The conversions read a discriminant as `i64`: one outside it would wrap, so
// a representation that can hold such values gets a check of the variants
// whose discriminant the tokens alone do not show to fit. One constant per
// derive holds them all, since the compiler pays far more for an item or an
// `assert!` per variant than for an array element. It compares in a type
// that holds both the representation and `i64::MAX` (`u64` for `usize` too,
// which is never wider), so nothing wraps there.
const Quote kFitCheck(R"(
  const _: () = {
    let values = [#( #value, )*];
    let messages = [#( #message, )*];
    let mut i = 0;
    while i < values.len() {
      if #outside {
        ::core::panic!(#display, messages[i]);
      }
      i = i + 1;
    }
  };
)",
                      {"values", "messages", "i"});
const Quote kVariantValue("#name::#variant as #ty");
// A generic enumeration's discriminant is not read through the type, which
// older compilers cannot evaluate in a constant; the expressions are copied,
// as they cannot use the parameters, typed as the representation types them.
const Quote kExprValue("::core::convert::identity::<#repr>(#expr) as #ty");
const Quote kNextValue("(::core::convert::identity::<#repr>(#expr) as #ty) + #offset");
const Quote kAboveI64("values[i] > i64::MAX as #ty", {"values", "i"});
// Templates emit `||` as two lone `|`: the bitwise `|` of two `bool`s reads the same.
const Quote kOutsideI64("(values[i] < i64::MIN as i128) | (values[i] > i64::MAX as i128)", {"values", "i"});
// Templates hold no string literals.
const TokenStream kDisplay = [] {
  TokenStream s;
  s.string("{}");
  return s;
}();

/// The `u64`, `u128`, `usize` or `i128` of a `#[repr(...)]`: the
/// representations whose values may lie outside `i64`.
Maybe<Str> wide_repr(const Buffer& input, const TypeDefinition& def) {
  for (const Attribute& attr : def.attrs) {
    if (attr.form != Attribute::Form::List || attr.leading_colons || attr.path.size() != 1 ||
        input.text(attr.path[0]) != "repr" || attr.args.empty() ||
        !input.at(attr.args.begin).is_open(Delimiter::Parenthesis)) {
      continue;
    }
    for (uint32_t i = attr.args.begin; i < attr.args.end; ++i) {
      if (!input.at(i).is(Entry::Kind::Ident)) continue;
      const Str t = input.text(i);
      if (t == "u64" || t == "u128" || t == "usize" || t == "i128") return t;
    }
  }
  return none;
}

/// The value of a discriminant written as an integer literal, or a `-` and
/// one, when it lies in `i64`; nothing for any other expression.
Maybe<long long> literal_in_i64(const Buffer& input, Range expr) {
  const bool negative = expr.end - expr.begin == 2 && input.at(expr.begin).is(Entry::Kind::Punct) &&
                        input.text(expr.begin) == "-";
  const uint32_t literal = negative ? expr.begin + 1 : expr.begin;
  if (expr.end - literal != 1 || !input.at(literal).is(Entry::Kind::Literal)) return none;
  const Maybe<unsigned long long> v =
      integer_literal_value(input.text(literal), negative ? kI64Max + 1 : kI64Max);
  if (!v) return none;
  if (!negative) return static_cast<long long>(*v);
  return *v == kI64Max + 1 ? -static_cast<long long>(kI64Max) - 1 : -static_cast<long long>(*v);
}

/// Appends, for an enumeration whose representation may hold values outside
/// `i64`, a constant that fails to compile, naming the first variant whose
/// discriminant does not fit. Variants whose discriminant is a literal in
/// `i64`, or follows one without a discriminant of its own, are left out.
void append_fit_checks(TokenStream& out, const Buffer& input, const TypeDefinition& def) {
  const Maybe<Str> repr = wide_repr(input, def);
  if (!repr) return;
  const TokenStream ty = ident_stream(*repr == "usize" ? Str("u64") : *repr);
  const TokenStream repr_type = ident_stream(*repr);
  const TokenStream name = input_stream(def.name);
  const String type_name = input.written(def.name);
  Vec<TokenStream> values;
  Vec<TokenStream> messages;
  // The value of the next variant if it has no discriminant, where known.
  Maybe<long long> next = 0LL;
  // The last discriminant written, and how many variants follow it.
  Range written;
  unsigned long long after = 0;
  for (const Variant& v : def.variants) {
    const Maybe<long long> value = v.discriminant.empty() ? next : literal_in_i64(input, v.discriminant);
    next = value && *value != static_cast<long long>(kI64Max) ? Maybe<long long>(*value + 1) : none;
    if (v.discriminant.empty()) {
      ++after;
    } else {
      written = v.discriminant;
      after = 0;
    }
    if (value) continue;
    TokenStream& as_wide = values.emplace_back();
    if (def.params.empty()) {
      kVariantValue.expand_into(as_wide, {{"name", name}, {"variant", input_stream(v.name)}, {"ty", ty}});
    } else if (after == 0) {
      kExprValue.expand_into(as_wide, {{"repr", repr_type}, {"expr", reemit(input, written)}, {"ty", ty}});
    } else {
      TokenStream offset;
      offset.literal(input.keep(to_string(after)));
      kNextValue.expand_into(
          as_wide, {{"repr", repr_type}, {"expr", reemit(input, written)}, {"ty", ty}, {"offset", offset}});
    }
    messages.emplace_back().string(
        input.keep(concat({"the discriminant of `", type_name, "::", input.written(v.name),
                           "` does not fit in `i64`, as `FromPrimitive` and `ToPrimitive` require"})));
  }
  if (values.empty()) return;
  const TokenStream outside = *repr == "i128" ? kOutsideI64({}) : kAboveI64({{"ty", ty}});
  kFitCheck.expand_into(
      out, {{"value", values}, {"message", messages}, {"outside", outside}, {"display", kDisplay}});
}

}  // namespace

TokenStream per_primitive(const Quote& impl, const Vec<TokenStream>& methods, const ImplGenerics& g,
                          const TokenStream& where, const TokenStream& inner, const TokenStream& path) {
  return impl({{"path", path},
               {"params", g.params},
               {"ty", g.ty},
               {"where", where},
               {"name", g.name},
               {"inner", inner},
               {"method", methods},
               {"prim", kPrimitiveTypeIdents.idents}});
}

TokenStream conversion_impl(const ConversionForms& forms, const Buffer& input, const TypeDefinition& def,
                            const ImplGenerics& g, const Maybe<TokenStream>& inner, const TokenStream& path) {
  if (inner) return forms.of_newtype(g, *inner, path);
  if (def.kind != TypeDefinition::Kind::Enum) {
    abort_request({"`", forms.trait, "` can be applied only to enums and newtypes, ", input.written(def.name),
                   " is neither"});
  }
  for (const Variant& v : def.variants) {
    if (v.fields.form == Fields::Form::Unit) continue;
    abort_request({"`", forms.trait, "` can be applied only to unitary enums and newtypes, ",
                   input.written(def.name), "::", input.written(v.name), " is either struct or tuple"},
                  {v.name, v.name});
  }
  TokenStream out = forms.of_enum(input, def, g, path);
  append_fit_checks(out, input, def);
  return out;
}

Vec<Token> variant_names(const TypeDefinition& def) {
  Vec<Token> out(def.variants.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = input_token(def.variants[i].name);
  return out;
}

}  // namespace zel
