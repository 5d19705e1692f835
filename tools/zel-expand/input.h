// The input one derive receives, cut out of the whole file's tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tokens/buffer.h"
#include "zel-expand/scan.h"

namespace zel::expand_tool {

struct DeriveInput {
  Buffer buffer;
  std::vector<uint32_t> origin;  // file entry index of each entry of `buffer`
};

/// The definition as the compiler hands it to the derives listed in its
/// attribute `attr`: every outer attribute kept, except the `#[derive(...)]`
/// attributes up to and including that one (the compiler has used them up;
/// later ones are still there). Nothing when the entries do not form a
/// balanced input, which the scanner never produces.
std::optional<DeriveInput> derive_input(const Buffer& file, const FoundDefinition& def, size_t attr);

}  // namespace zel::expand_tool
