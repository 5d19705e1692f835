// One request: a derive run on a parsed definition.
#pragma once

#include "request/derive.h"
#include "syntax/parser.h"
#include "tokens/buffer.h"
#include "tokens/token.h"

namespace zel {

/// Runs one request: parse, the derive's steps in its order, wrapping.
/// A parse error comes back as compile-error tokens; a refusal aborts, and
/// the C boundary renders it as the same tokens at its culprit.
TokenStream expand(Derive derive, const Buffer& input);

/// `::core::compile_error! { "..." }` with the message, at its span range.
TokenStream render_parse_error(const Buffer& input, const ParseError& error);

}  // namespace zel
