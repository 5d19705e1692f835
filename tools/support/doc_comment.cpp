// Doc comment literals spelled as the compiler spells them.
#include "support/doc_comment.h"

#include "tokens/code_ranges.h"
#include "tokens/literal.h"
#include "tokens/utf8.h"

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
  String out;
  out.reserve(value.size() + 2);
  out += '"';
  for (size_t p = 0; p < value.size();) {
    const char32_t c = next_char(value, p);
    if (c == '\'') {
      out += "\\'";
    } else if (const char* escape = string_escape(c)) {
      out += escape;
    } else if (doc_escaped(c)) {
      append_unicode_escape(out, c);
    } else {
      append_utf8(out, c);
    }
  }
  out += '"';
  return out;
}

}  // namespace zel
