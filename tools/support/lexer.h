// Lexer of Rust source text into the flat input model.
//
// Tool-only code: it serves the unit tests (every stage can be fed a
// snippet), the fuzzer and, through source_file.h, the command-line
// expander, which reads whole files. The plug-in lexes nothing: the compiler
// hands it tokens, and it reads its own templates itself (quote/quote.cpp).
// It produces the tokens the compiler would hand a derive: doc comments turn
// into `#[doc = "..."]`, punctuation is joint when another punctuation
// character follows immediately, lifetimes are `'` joint plus an identifier.
#pragma once

#include <cstdint>
#include "base/containers.h"

#include "tokens/buffer.h"

namespace zel {

struct LexResult {
  Maybe<Buffer> buffer;       // set on success
  Vec<uint32_t> offsets;      // byte offset in the source of each entry
  String error;               // set on failure
  uint32_t error_offset = 0;  // byte offset of the failure
};

struct LexOptions {
  /// Writes a doc comment's text as the literal of its `#[doc = "..."]`. When
  /// unset, the literal is the plain `quote_string` of the same value; only a
  /// reader of whole files needs the compiler's own spelling of it.
  String (*quote_doc)(Str value) = nullptr;
};

/// Lexes `source`; never throws, never recurses on nesting depth.
LexResult lex(Str source, const LexOptions& options = {});

/// The first position at or after `pos` that is neither whitespace nor a
/// comment other than a doc comment; an unterminated block comment stops it.
size_t skip_trivia(Str source, size_t pos);

}  // namespace zel
