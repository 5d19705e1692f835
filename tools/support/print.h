// Canonical printed form of token streams, for tests and the expander.
//
// Tokens are separated by one space, except after a joint punctuation;
// `(..)` and `[..]` hug their contents, `{ .. }` pads them, and invisible
// groups print their contents only. A test then reads like the Rust it checks.
#pragma once

#include <string>

#include "tokens/buffer.h"
#include "tokens/token.h"

namespace zel {

/// Prints an output stream; `Input` tokens are looked up in `input`.
std::string print(const TokenStream& stream, const Buffer* input = nullptr);

/// Prints input entries [range.begin, range.end).
std::string print(const Buffer& input, Range range);

}  // namespace zel
