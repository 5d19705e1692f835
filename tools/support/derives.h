// The derives by name, for the tools, the tests and the fuzzer, from the one
// list in abi/bridge.h.
#pragma once

#include "request/derive.h"

namespace zel {

/// Every derive, in the table's order.
inline constexpr Derive kDerives[] = {
#define ZEL_DERIVE_VALUE(name) Derive::name,
    ZEL_DERIVES(ZEL_DERIVE_VALUE)
#undef ZEL_DERIVE_VALUE
};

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
