// The derives on the core's side, from the one list in bridge.h.
#pragma once

#include <cstdint>

#include "abi/bridge.h"

namespace zel {

/// The derives, in the order of the derive table.
enum class Derive : uint32_t {
#define ZEL_DERIVE_ENUMERATOR(name) name,
  ZEL_DERIVES(ZEL_DERIVE_ENUMERATOR)
#undef ZEL_DERIVE_ENUMERATOR
};

/// How many derives there are: a number past them is no derive.
// NOLINTNEXTLINE(bugprone-macro-parentheses): a term of the sum below
#define ZEL_DERIVE_ONE(name) +1
inline constexpr uint32_t kDeriveCount = 0 ZEL_DERIVES(ZEL_DERIVE_ONE);
#undef ZEL_DERIVE_ONE

}  // namespace zel
