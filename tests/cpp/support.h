// Test helpers: every stage can be fed a Rust snippet.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "base/abort.h"
#include "quote/quote.h"
#include "request/expand.h"
#include "support/print.h"
#include "support/source_file.h"
#include "support/std_types.h"
#include "syntax/parser.h"

namespace zel::test {

/// Lexes `source`, failing the test's expectations loudly when it does not lex.
inline Buffer lex_ok(std::string_view source) {
  LexResult r = lex_file(source);
  if (!r.buffer) throw std::runtime_error("snippet does not lex: " + to_std(r.error));
  return std::move(*r.buffer);
}

/// `step(input, definition)` on the definition parsed from `source`: its
/// result, "parse error", or "abort: " followed by the message.
template <typename Step>
std::string on_definition(std::string_view source, Step step) {
  const Buffer b = lex_ok(source);
  const ParseResult r = parse_type_definition(b);
  if (!r.definition) return "parse error";
  try {
    return to_std(step(b, *r.definition));
  } catch (const Abort& a) {
    return "abort: " + to_std(a.message);
  }
}

/// The outcome of one request on a snippet: the printed tokens, or
/// "abort: " followed by the message.
struct Expansion {
  Buffer input;
  TokenStream tokens;
  std::string text;
};

inline Expansion expand_source(Derive derive, std::string_view source) {
  Expansion e{lex_ok(source), {}, {}};
  try {
    e.tokens = expand(derive, e.input);
    e.text = print(e.tokens, &e.input);
  } catch (const Abort& a) {
    e.text = "abort: " + to_std(a.message);
  }
  return e;
}

/// The span a template gives its token `t`: the mixed site for the local
/// bindings of the generated code, the call site for the rest.
inline Span template_span(const Token& t) {
  for (Str local : {"n", "other", "x", "y", "s", "radix", "a", "b", "base"}) {
    if (t.is_ident(local)) return kMixedSite;
  }
  return kCallSite;
}

/// Shorthand for the printed outcome only.
inline std::string expanded(Derive derive, std::string_view source) {
  return expand_source(derive, source).text;
}

/// The tokens of lexed Rust text as a template would emit them: the kinds and
/// texts as lexed, the call-site span, and the template spacing rule. They
/// view `input`'s text. Unlike a template, any Rust lexes: raw identifiers
/// and string literals too.
inline TokenStream template_tokens(const Buffer& input) {
  TokenStream out;
  for (size_t i = 0; i < input.size(); ++i) {
    const Entry& e = input.at(i);
    Token t;
    t.set_text(input.text(i));
    switch (e.kind) {
      case Entry::Kind::Ident:
        t.kind = Token::Kind::Ident;
        t.set_style(e.is_raw() ? IdentStyle::Raw : IdentStyle::Plain);
        break;
      case Entry::Kind::Punct: {
        t.kind = Token::Kind::Punct;
        const bool next_punct = i + 1 < input.size() && input.at(i + 1).is(Entry::Kind::Punct);
        const bool joint = e.is_joint() && next_punct && is_emitted_pair(t.text()[0], input.text(i + 1)[0]);
        t.set_spacing(joint ? Spacing::Joint : Spacing::Alone);
        break;
      }
      case Entry::Kind::Literal: t.kind = Token::Kind::Literal; break;
      case Entry::Kind::Open:
        t.kind = Token::Kind::Open;
        t.set_delimiter(e.delimiter());
        break;
      case Entry::Kind::Close: t.kind = Token::Kind::Close; break;
    }
    out.push(t);
  }
  return out;
}

/// The printed form of Rust text as the generators emit it (template
/// spacing), so tests can state expectations as ordinary Rust.
inline std::string canonical(Str source) {
  const Buffer input = lex_ok(view(source));
  return print(template_tokens(input));
}

/// The failure messages the request raises, as `expanded` reports them.
inline constexpr const char* kNotAStr = "abort: #[zel_traits] attribute value must be a str";
inline constexpr const char* kOnlyNewtypes = "abort: This trait can only be derived for newtypes";
inline constexpr const char* kNamedField =
    "abort: zel-derive doesn't know how to handle newtypes with named fields yet. Please use a "
    "tuple-style newtype, or submit a PR!";

/// Rust text of `impls` inside the block that imports the default alias.
inline std::string wrapped_source(const std::string& impls) {
  return "#[allow(non_upper_case_globals, unused_qualifications)] const _: () = { "
         "#[allow(clippy::useless_attribute)] #[allow(rust_2018_idioms)] "
         "extern crate zel_traits as _zel_traits; " +
         impls + " };";
}

/// The printed form of `impls` wrapped in that block.
inline std::string wrapped(const std::string& impls) { return canonical(wrapped_source(impls)); }

}  // namespace zel::test
