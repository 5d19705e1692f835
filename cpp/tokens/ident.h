// Identifier validity by the Unicode XID rules, and the words Rust reserves.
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

/// True for a word reserved in every edition, the strict and reserved
/// keywords and `_`: never a name, though `self`, `Self`, `super` and
/// `crate` may start a path.
bool is_reserved_word(Str text);
/// True for a keyword of the later editions only (`async`, `dyn`, `try`,
/// ...), which 2015 code may still use as a name.
bool is_edition_keyword(Str text);

/// The token model's message for text that is no valid identifier.
String invalid_ident_message(Str text);

}  // namespace zel
