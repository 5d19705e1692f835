// Whole source files: what the compiler does to a file before and around
// lexing it, for the readers of files (the expander and the tests).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "support/lexer.h"

namespace zel {

/// Lexes `source` as the compiler lexes a file: a byte order mark and a `#!`
/// interpreter line at the start are skipped, and doc comments become
/// `#[doc = "..."]` with the compiler's spelling of the literal. Offsets are
/// into `source`.
LexResult lex_file(Str source);

/// `source` with every CR LF turned into LF, as the compiler reads a file
/// before lexing it (so literals spanning lines hold LF only).
std::string normalize_line_endings(Str source);

/// 1-based line and column (in characters) of a byte offset.
std::pair<uint32_t, uint32_t> line_column(Str source, uint32_t offset);

}  // namespace zel
