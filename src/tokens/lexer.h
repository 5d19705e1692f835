// Lexer of Rust source text into the flat input model.
//
// It serves three callers: quasi-quote templates, unit tests (every stage can
// be fed a snippet) and the command-line expander, which reads whole files.
// It produces the tokens the compiler would hand a derive: doc comments turn
// into `#[doc = "..."]`, punctuation is joint when another punctuation
// character follows immediately, lifetimes are `'` joint plus an identifier.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/buffer.h"

namespace zel {

struct LexResult {
  std::optional<Buffer> buffer;   // set on success
  std::vector<uint32_t> offsets;  // byte offset in the source of each entry
  std::string error;              // set on failure
  uint32_t error_offset = 0;      // byte offset of the failure
};

/// Lexes `source`; never throws, never recurses on nesting depth.
LexResult lex(std::string_view source);

/// `source` with every CR LF turned into LF, as the compiler reads a file
/// before lexing it (so literals spanning lines hold LF only).
std::string normalize_line_endings(std::string_view source);

/// 1-based line and column (in characters) of a byte offset.
std::pair<uint32_t, uint32_t> line_column(std::string_view source, uint32_t offset);

}  // namespace zel
