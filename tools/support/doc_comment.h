// Doc comment literals spelled as the compiler spells them.
#pragma once

#include <string>
#include <string_view>

namespace zel {

/// `value` as the string literal the compiler makes of a doc comment: `'` as
/// `\'`, and `\u{...}` for every Grapheme_Extend or non-printable character.
std::string quote_doc_comment(std::string_view value);

}  // namespace zel
