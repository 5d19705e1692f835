// Test helpers: every stage can be fed a Rust snippet.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "frame/expand.h"
#include "support/print.h"
#include "support/source_file.h"
#include "support/std_types.h"
#include "tokens/abort.h"
#include "tokens/parser.h"
#include "tokens/quote.h"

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

/// Shorthand for the printed outcome only.
inline std::string expanded(Derive derive, std::string_view source) {
  return expand_source(derive, source).text;
}

/// The printed form of Rust text as the generators emit it (template
/// spacing), so tests can state expectations as ordinary Rust.
inline std::string canonical(Str source) {
  const Quote rust(source);  // its tokens view its text
  return print(rust({}));
}

/// The failure messages the frame raises, as `expanded` reports them.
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
