// Identifier validity by the Unicode XID rules.
#pragma once

#include "base/containers.h"

namespace zel {

/// True for characters of the Unicode XID_Start property.
bool is_xid_start(char32_t c);
/// True for characters of the Unicode XID_Continue property.
bool is_xid_continue(char32_t c);

/// True when `text` is one identifier as the compiler's token model accepts
/// it in `Ident::new`: `_`, or an XID_Start (or `_`) followed by XID_Continue
/// characters; keywords included, `r#` prefixes and invalid UTF-8 excluded.
bool is_valid_ident(Str text);

/// The token model's message for text that is no valid identifier.
String invalid_ident_message(Str text);

}  // namespace zel
