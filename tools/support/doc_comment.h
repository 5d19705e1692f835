// Doc comment literals spelled as the compiler spells them.
#pragma once

#include "base/containers.h"

namespace zel {

/// `value` as the string literal the compiler makes of a doc comment: `'` as
/// `\'`, and `\u{...}` for every Grapheme_Extend or non-printable character.
String quote_doc_comment(Str value);

}  // namespace zel
