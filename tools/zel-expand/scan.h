// Finding the type definitions of a whole file that carry `#[derive(...)]`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tokens/buffer.h"

namespace zel::expand_tool {

/// One path inside `#[derive(...)]`, e.g. `zel_derive::Zero`.
struct DerivePath {
  uint32_t first = 0;  // its first token
  std::string name;    // its last segment, without `r#`
};

/// One outer attribute `#[...]` in front of a definition.
struct OuterAttribute {
  uint32_t begin = 0;  // the `#`
  uint32_t end = 0;    // one past the closing `]`
  bool is_derive = false;
  std::vector<DerivePath> derives;  // is_derive only
};

/// A struct, enum or union with at least one `#[derive(...)]` attribute.
struct FoundDefinition {
  uint32_t begin = 0;  // its first outer attribute
  uint32_t item = 0;   // its first token after the attributes: `pub` or the keyword
  uint32_t end = 0;    // one past its last token
  uint32_t keyword = 0;
  std::optional<uint32_t> name;
  std::vector<OuterAttribute> attrs;  // every outer attribute, in order
};

/// The definitions in `buf`, in source order. Walks into every group except
/// attributes and macro invocations (`macro_rules!` included), whose contents
/// are templates, not items. Iterative: any nesting depth is fine.
std::vector<FoundDefinition> find_definitions(const Buffer& buf);

}  // namespace zel::expand_tool
