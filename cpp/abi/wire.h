// The numbers of the token model that cross the C boundary (see
// abi/bridge.h): kinds, flags, the spans that are no input entry's and the
// punctuation set. The core's enums take their values from here, so each is
// written once.
#ifndef ZEL_ABI_WIRE_H
#define ZEL_ABI_WIRE_H

// A C header, read by the bridge's C declarations and by host.rs's test.

/* ZelInEntry.kind */
enum { ZEL_IN_IDENT = 0, ZEL_IN_PUNCT = 1, ZEL_IN_LITERAL = 2, ZEL_IN_OPEN = 3, ZEL_IN_CLOSE = 4 };
/* ZelOutToken.kind */
enum {
  ZEL_OUT_IDENT = 0,
  ZEL_OUT_PUNCT = 1,
  ZEL_OUT_LITERAL = 2, /* literal source text, lexed by the host */
  ZEL_OUT_STRING = 3,  /* a string value; the host builds the literal */
  ZEL_OUT_OPEN = 4,
  ZEL_OUT_CLOSE = 5,
  ZEL_OUT_INPUT = 6 /* re-emit input entry `input` */
};
/* flag of an ident */
enum { ZEL_IDENT_PLAIN = 0, ZEL_IDENT_RAW = 1 };
/* flag of a punct */
enum { ZEL_SPACING_ALONE = 0, ZEL_SPACING_JOINT = 1 };
/* flag of a group open (and, on input, close) */
enum { ZEL_DELIM_PAREN = 0, ZEL_DELIM_BRACE = 1, ZEL_DELIM_BRACKET = 2, ZEL_DELIM_NONE = 3 };
/* span of an output token that has none from the input */
#define ZEL_SPAN_CALL_SITE (-1)
/* span of a local binding of the generated code, which the user's names neither see nor shadow */
#define ZEL_SPAN_MIXED_SITE (-2)
/* Every character a punct may be. */
#define ZEL_PUNCT_CHARS "=<>!~+-*/%^&|@.,;:#$?'"

#endif
