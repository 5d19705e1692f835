// Whole source files: what the compiler does to a file before and around
// lexing it.
#include "support/source_file.h"

#include <algorithm>

#include "support/doc_comment.h"
#include "tokens/utf8.h"

namespace zel {
namespace {

constexpr Str kByteOrderMark = "\xEF\xBB\xBF";

// The length of the byte order mark and the `#!` line that start `source`.
// `#![attr]` (possibly with whitespace or comments before the `[`) is code;
// any other `#!` line is an interpreter line.
size_t prelude_end(Str source) {
  const size_t start = source.substr(0, 3) == kByteOrderMark ? 3 : 0;
  if (source.substr(start, 2) != "#!") return start;
  const size_t p = skip_trivia(source, start + 2);
  if (p < source.size() && source[p] == '[') return start;
  const size_t nl = source.find('\n', start);
  return nl == Str::npos ? source.size() : nl;
}

}  // namespace

LexResult lex_file(Str source) {
  // The prelude is skipped unread, but a file must be UTF-8 throughout.
  if (auto bad = first_invalid_utf8(source)) {
    LexResult r;
    r.error = "invalid utf-8 in source";
    r.error_offset = static_cast<uint32_t>(*bad);
    return r;
  }
  const size_t start = prelude_end(source);
  LexOptions options;
  options.quote_doc = quote_doc_comment;
  LexResult r = lex(source.substr(start), options);
  const auto shift = static_cast<uint32_t>(start);
  for (uint32_t& offset : r.offsets) offset += shift;
  if (!r.buffer) r.error_offset += shift;
  return r;
}

std::pair<uint32_t, uint32_t> line_column(Str source, uint32_t offset) {
  const size_t end = std::min<size_t>(offset, source.size());
  uint32_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < end; ++i) {
    if (source[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  if (line == 1 && source.substr(0, 3) == kByteOrderMark && end >= 3) line_start = 3;
  uint32_t column = 1;
  for (size_t i = line_start; i < end; ++i) {
    // Count characters by their lead bytes; stray continuation bytes of
    // invalid text are simply not counted.
    if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) ++column;
  }
  return {line, column};
}

std::string normalize_line_endings(Str source) {
  std::string out;
  out.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
    out += source[i];
  }
  return out;
}

}  // namespace zel
