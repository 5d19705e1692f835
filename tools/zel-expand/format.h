// Readable text of generated code without outside help, and the token dump.
#pragma once

#include <string>

#include "tokens/buffer.h"
#include "tokens/token.h"

namespace zel::expand_tool {

/// `stream` as indented Rust: a line per statement, item and attribute,
/// braces opening blocks at the end of a line. `Input` tokens are looked up
/// in `input`. Indentation stops growing past a fixed depth, so output size
/// stays linear in the number of tokens however deep the nesting.
std::string pretty(const TokenStream& stream, const Buffer& input);

/// One line per token of entries `range` of `buf`: `ident NAME`, `punct C
/// joint|alone`, `literal TEXT`, `open D`, `close D` with D one of `(`, `[`,
/// `{` (or the closing one) or `none`. Text is escaped so that a token is
/// always one line: `\\`, `\n`, `\r`, `\t`, and `\u{X}` for other controls.
/// The test-only recorder derive writes the compiler's tokens the same way.
std::string dump(const Buffer& buf, Range range);

}  // namespace zel::expand_tool
