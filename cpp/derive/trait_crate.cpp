#include "derive/trait_crate.h"

#include "base/abort.h"
#include "quote/quote.h"
#include "tokens/ident.h"
#include "tokens/literal.h"

namespace zel {

namespace {

constexpr const char* kDefaultAlias = "_zel_traits";
constexpr const char* kNotAStr = "#[zel_traits] attribute value must be a str";

bool is_zel_traits_path(const Buffer& input, const Attribute& attr) {
  return !attr.leading_colons && attr.path.size() == 1 && input.text(attr.path[0]) == "zel_traits";
}

/// The string literal that is the whole value, seen through invisible groups
/// (a `$v:literal` or `$e:expr` fragment arrives as one).
Maybe<uint32_t> sole_literal(const Buffer& input, Range value) {
  Cursor c(input, value.begin, value.end);
  Maybe<uint32_t> lit = c.literal();
  if (!lit || !c.eof()) return none;
  return lit;
}

/// What a refusal of the attribute points at: its value, or the attribute
/// itself (`#` and its bracket group) when it has none.
Culprit culprit(const Attribute& attr) {
  if (attr.form == Attribute::Form::NameValue && !attr.args.empty())
    return {attr.args.begin, attr.args.end - 1};
  return {attr.pound, attr.bracket};
}

/// Whether `text` can start the paths `PATH::Trait` in any edition: `self`,
/// `super` and `crate` can, `Self` and every other keyword or `_` cannot.
bool starts_a_path(Str text) {
  if (text == "self" || text == "super" || text == "crate") return true;
  return !is_reserved_word(text) && !is_edition_keyword(text);
}

}  // namespace

TraitCrate TraitCrate::from(const Buffer& input, const TypeDefinition& def) {
  for (const Attribute& attr : def.attrs) {
    if (!is_zel_traits_path(input, attr)) continue;
    // The first matching attribute decides; later ones are never read.
    if (attr.form != Attribute::Form::NameValue) abort_request(kNotAStr, culprit(attr));
    Maybe<uint32_t> lit = sole_literal(input, attr.args);
    if (!lit) abort_request(kNotAStr, culprit(attr));
    const Culprit at{*lit, *lit};
    Maybe<String> value = string_literal_value(input.text(*lit));
    if (!value) abort_request(kNotAStr, at);
    const Str text = input.keep(*value);
    if (!starts_a_path(text) || !is_valid_ident(text)) abort_request(invalid_ident_message(text), at);
    return TraitCrate{make_ident(text, static_cast<Span>(*lit)), true};
  }
  return TraitCrate{make_ident(kDefaultAlias, kCallSite), false};
}

TokenStream TraitCrate::tokens() const {
  TokenStream s;
  s.push(ident);
  return s;
}

TokenStream TraitCrate::wrap(TokenStream impls) const {
  // An explicit path must resolve at the derive site, so no block around it.
  if (is_explicit) return impls;
  return anon_const_trick(move(impls));
}

namespace {

const Quote kConstBlock(R"(
    #[allow(non_upper_case_globals, unused_qualifications)]
    const _: () = {
      #[allow(clippy::useless_attribute)]
      #[allow(rust_2018_idioms)]
      extern crate zel_traits as _zel_traits;
      #impls
    };
  )");

}  // namespace

TokenStream anon_const_trick(TokenStream impls) { return kConstBlock({{"impls", move(impls)}}); }

}  // namespace zel
