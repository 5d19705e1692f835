// The one C boundary between the compiler's side (Rust) and the core.
//
// Input: the definition flattened into entries (see tokens/buffer.h); the
// Rust side keeps the compiler's token tree of entry i at index i.
// Output: flat tokens (see tokens/token.h), delivered once through `deliver`,
// which copies them before the core frees its memory.
#ifndef ZEL_ABI_BRIDGE_H
#define ZEL_ABI_BRIDGE_H

// A C header, included from Rust's side of the world too: C forms on purpose.
// NOLINTBEGIN(modernize-deprecated-headers,modernize-use-using)
#include <stddef.h>
#include <stdint.h>

#include "abi/wire.h"

#ifdef __cplusplus
#define ZEL_NOEXCEPT noexcept
extern "C" {
#else
#define ZEL_NOEXCEPT
#endif

/* The wire format: every number that crosses the boundary has its name here
 * or, for tokens, in abi/wire.h; host.rs mirrors both. */

/* The derives, numbered in the derive table's order. */
#define ZEL_DERIVES(X) \
  X(FromPrimitive)     \
  X(ToPrimitive)       \
  X(ZelOps)            \
  X(ZelCast)           \
  X(Zero)              \
  X(One)               \
  X(Zel)               \
  X(Float)             \
  X(Signed)            \
  X(Unsigned)

typedef struct ZelInEntry {
  uint8_t kind;      /* ZEL_IN_* */
  uint8_t flag;      /* ZEL_IDENT_*, ZEL_SPACING_* or ZEL_DELIM_* */
  uint16_t reserved; /* zero */
  uint32_t text_off; /* into the text blob; ident text excludes `r#` */
  uint32_t text_len;
} ZelInEntry;

typedef struct ZelOutToken {
  uint8_t kind; /* ZEL_OUT_* */
  uint8_t flag; /* ZEL_IDENT_*, ZEL_SPACING_* or ZEL_DELIM_* */
  uint16_t reserved;
  int32_t span;   /* ZEL_SPAN_CALL_SITE, ZEL_SPAN_MIXED_SITE, or the span of input entry `span` */
  uint32_t input; /* ZEL_OUT_INPUT: the input entry to re-emit */
  uint32_t text_off;
  uint32_t text_len;
} ZelOutToken;

/* A status other than ZEL_OK is a fault of zel_derive, never of the user's
 * code: a refused definition is ZEL_OK with `::core::compile_error!` tokens. */
enum {
  ZEL_OK = 0,            /* tokens delivered */
  ZEL_FAULT = 1,         /* the core failed (memory, an internal error); the text says how */
  ZEL_FAULT_NO_TEXT = 2, /* the core failed without a message */
  ZEL_BAD_INPUT = 3      /* the input arrays were malformed; the text says how */
};

typedef void (*ZelDeliver)(void* sink, uint32_t status, const ZelOutToken* tokens, size_t count,
                           const uint8_t* text, size_t text_len);

/* Expands derive number `derive` (0-based, in the derive table's order) on
 * the input. Calls `deliver` exactly once, then returns the status it gave.
 * The delivered text holds each distinct token text once, so that an offset
 * names a text: tokens of equal text have equal text_off, and no two
 * distinct non-empty texts share one. */
uint32_t zel_derive_expand(uint32_t derive, const ZelInEntry* entries, size_t count, const uint8_t* text,
                           size_t text_len, void* sink, ZelDeliver deliver) ZEL_NOEXCEPT;

#ifdef __cplusplus
}
#endif

// NOLINTEND(modernize-deprecated-headers,modernize-use-using)
#endif
