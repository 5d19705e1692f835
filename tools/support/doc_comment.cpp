// Doc comment literals spelled as the compiler spells them.
#include "support/doc_comment.h"

#include "tokens/code_ranges.h"
#include "tokens/literal.h"

namespace zel {
namespace {

#include "support/escape_tables.inc"

bool doc_escaped(char32_t c) {
  // Printable ASCII is the common case and in neither table.
  if (c >= 0x20 && c < 0x7F) return false;
  return in_ranges(kGraphemeExtend, c) || in_ranges(kNotPrintable, c);
}

}  // namespace

String quote_doc_comment(Str value) {
  QuoteRule rule;
  rule.escape_single_quote = true;
  rule.unicode_escaped = doc_escaped;
  return quote_string(value, rule);
}

}  // namespace zel
