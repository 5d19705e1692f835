// The derives on the core's side, from the one list in bridge.h.
#pragma once

#include <cstdint>

#include "request/bridge.h"

namespace zel {

/// The derives, in the order of the derive table.
enum class Derive : uint32_t {
#define ZEL_DERIVE_ENUMERATOR(name) name,
  ZEL_DERIVES(ZEL_DERIVE_ENUMERATOR)
#undef ZEL_DERIVE_ENUMERATOR
};

/// Every derive, in the table's order.
inline constexpr Derive kDerives[] = {
#define ZEL_DERIVE_VALUE(name) Derive::name,
    ZEL_DERIVES(ZEL_DERIVE_VALUE)
#undef ZEL_DERIVE_VALUE
};
inline constexpr uint32_t kDeriveCount = sizeof(kDerives) / sizeof(kDerives[0]);

/// The derive's name as the user writes it.
constexpr const char* derive_name(Derive derive) {
  constexpr const char* kNames[] = {
#define ZEL_DERIVE_NAME(name) #name,
      ZEL_DERIVES(ZEL_DERIVE_NAME)
#undef ZEL_DERIVE_NAME
  };
  return kNames[static_cast<uint32_t>(derive)];
}

}  // namespace zel
