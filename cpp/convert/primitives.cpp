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
    let values = [#( #name::#variant as #ty, )*];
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
const Quote kAboveI64("values[i] > i64::MAX as #ty", {"values", "i"});
// Templates emit `||` as two lone `|`: the bitwise `|` of two `bool`s reads the same.
const Quote kOutsideI64("(values[i] < i64::MIN as i128) | (values[i] > i64::MAX as i128)", {"values", "i"});
const TokenStream kU64 = ident_stream("u64");
const TokenStream kU128 = ident_stream("u128");
const TokenStream kI128 = ident_stream("i128");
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

/// The enumeration as the check names it. A discriminant cannot depend on
/// the parameters, and an enumeration of unit variants can use only const
/// ones, so any instance will do: each const parameter's default, or else a
/// value of its type.
TokenStream checked_type(const Buffer& input, const TypeDefinition& def) {
  TokenStream out = input_stream(def.name);
  if (def.params.empty()) return out;
  out.punct(':', Spacing::Joint);
  out.punct(':');
  out.punct('<');
  for (size_t i = 0; i < def.params.size(); ++i) {
    const GenericParam& p = def.params[i];
    if (i > 0) out.punct(',');
    if (p.kind == GenericParam::Kind::Lifetime) {
      out.punct('\'', Spacing::Joint);
      out.ident("static");
    } else if (p.kind == GenericParam::Kind::Type) {
      // The compiler refuses it as unused, which says more than a guess would.
      out.append(input_stream(p.name.begin));
    } else if (!p.default_value.empty()) {
      out.open(Delimiter::Brace);
      out.append(reemit(input, p.default_value));
      out.close();
    } else {
      const Str type = input.text(p.decl.end - 1);
      if (type == "bool") {
        out.ident("false");
      } else {
        out.literal(type == "char" ? "'\\0'" : "0");
      }
    }
  }
  out.punct('>');
  return out;
}

/// Appends, for an enumeration whose representation may hold values outside
/// `i64`, a constant that fails to compile, naming the first variant whose
/// discriminant does not fit. Variants whose discriminant is a literal in
/// `i64`, or follows one without a discriminant of its own, are left out.
void append_fit_checks(TokenStream& out, const Buffer& input, const TypeDefinition& def) {
  const Maybe<Str> repr = wide_repr(input, def);
  if (!repr) return;
  const String type_name = input.written(def.name);
  Vec<Token> unproven;
  Vec<TokenStream> messages;
  // The value of the next variant if it has no discriminant, where known.
  Maybe<long long> next = 0LL;
  for (const Variant& v : def.variants) {
    const Maybe<long long> value = v.discriminant.empty() ? next : literal_in_i64(input, v.discriminant);
    next = value && *value != static_cast<long long>(kI64Max) ? Maybe<long long>(*value + 1) : none;
    if (value) continue;
    unproven.push_back(input_token(v.name));
    messages.emplace_back();
    messages.back().string(
        input.keep(concat({"the discriminant of `", type_name, "::", input.written(v.name),
                           "` does not fit in `i64`, as `FromPrimitive` and `ToPrimitive` require"})));
  }
  if (unproven.empty()) return;
  const TokenStream& ty = *repr == "i128" ? kI128 : *repr == "u128" ? kU128 : kU64;
  const TokenStream outside = *repr == "i128" ? kOutsideI64({}) : kAboveI64({{"ty", ty}});
  kFitCheck.expand_into(out, {{"name", checked_type(input, def)},
                              {"variant", unproven},
                              {"ty", ty},
                              {"message", messages},
                              {"outside", outside},
                              {"display", kDisplay}});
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
