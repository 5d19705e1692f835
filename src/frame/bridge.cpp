// The C boundary. Nothing is thrown across it: every failure, including an
// exhausted allocator, becomes a status and a text for the Rust side.
#include "frame/bridge.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "frame/expand.h"
#include "tokens/abort.h"
#include "tokens/buffer.h"

namespace zel {
namespace {

// The wire numbers are the internal enums' values, so entries and tokens
// cross with a plain cast.
static_assert(ZEL_IN_IDENT == static_cast<int>(Entry::Kind::Ident));
static_assert(ZEL_IN_PUNCT == static_cast<int>(Entry::Kind::Punct));
static_assert(ZEL_IN_LITERAL == static_cast<int>(Entry::Kind::Literal));
static_assert(ZEL_IN_OPEN == static_cast<int>(Entry::Kind::Open));
static_assert(ZEL_IN_CLOSE == static_cast<int>(Entry::Kind::Close));
static_assert(ZEL_OUT_IDENT == static_cast<int>(Token::Kind::Ident));
static_assert(ZEL_OUT_PUNCT == static_cast<int>(Token::Kind::Punct));
static_assert(ZEL_OUT_LITERAL == static_cast<int>(Token::Kind::Literal));
static_assert(ZEL_OUT_STRING == static_cast<int>(Token::Kind::String));
static_assert(ZEL_OUT_OPEN == static_cast<int>(Token::Kind::Open));
static_assert(ZEL_OUT_CLOSE == static_cast<int>(Token::Kind::Close));
static_assert(ZEL_OUT_INPUT == static_cast<int>(Token::Kind::Input));
static_assert(ZEL_SPACING_ALONE == static_cast<int>(Spacing::Alone));
static_assert(ZEL_SPACING_JOINT == static_cast<int>(Spacing::Joint));
static_assert(ZEL_DELIM_PAREN == static_cast<int>(Delimiter::Parenthesis));
static_assert(ZEL_DELIM_BRACE == static_cast<int>(Delimiter::Brace));
static_assert(ZEL_DELIM_BRACKET == static_cast<int>(Delimiter::Bracket));
static_assert(ZEL_DELIM_NONE == static_cast<int>(Delimiter::None));
// Spans are copied to the wire unchanged, so the call-site marker must be the same number on both
// sides.
static_assert(ZEL_SPAN_CALL_SITE == kCallSite);
// Going through string_view compares the characters at compile time, not the addresses of two
// literals.
static_assert(std::string_view(ZEL_PUNCT_CHARS) == kPunctChars);

// Delivers an answer that has a text but no tokens, which is how failures are reported.
void deliver_text(void* sink, ZelDeliver deliver, uint32_t status, const std::string& text) {
  deliver(sink, status, nullptr, 0, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Checks the arrays, builds the Buffer, expands it and flattens the result for the receiver.
// Malformed input is delivered and returned as ZEL_BAD_INPUT, while failures during expansion
// leave as exceptions for zel_derive_expand to turn into a status.
uint32_t run(uint32_t derive, const ZelInEntry* in, size_t count, const uint8_t* text, size_t text_len,
             void* sink, ZelDeliver deliver) {
  if (derive >= kDeriveCount) {
    deliver_text(sink, deliver, ZEL_BAD_INPUT, "unknown derive number " + std::to_string(derive));
    return ZEL_BAD_INPUT;
  }
  // A null array is accepted only with a zero length. The text limit keeps every offset into it
  // within 32 bits.
  if ((in == nullptr && count != 0) || (text == nullptr && text_len != 0) || text_len > UINT32_MAX) {
    deliver_text(sink, deliver, ZEL_BAD_INPUT, "malformed input arrays");
    return ZEL_BAD_INPUT;
  }
  std::vector<Entry> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // The number has to be tested before the cast below, which would otherwise make an Entry::Kind
    // that names no enumerator.
    if (in[i].kind > ZEL_IN_CLOSE) {
      deliver_text(sink, deliver, ZEL_BAD_INPUT, "input token " + std::to_string(i) + " has an unknown kind");
      return ZEL_BAD_INPUT;
    }
    Entry e;
    e.kind = static_cast<Entry::Kind>(in[i].kind);
    e.flag = in[i].flag;
    e.text_off = in[i].text_off;
    e.text_len = in[i].text_len;
    entries.push_back(e);
  }
  std::string_view blob(reinterpret_cast<const char*>(text), text_len);
  // Validation also writes the match indices into the entries, so it has to run before they are
  // moved into the Buffer.
  if (std::optional<std::string> bad = Buffer::validate(entries, blob)) {
    deliver_text(sink, deliver, ZEL_BAD_INPUT, *bad);
    return ZEL_BAD_INPUT;
  }
  // The blob only views the caller's bytes; the string made here gives the Buffer a copy of its
  // own.
  Buffer input(std::move(entries), std::string(blob));

  TokenStream out = expand(static_cast<Derive>(derive), input);

  std::vector<ZelOutToken> tokens;
  tokens.reserve(out.size());
  std::string out_text;
  for (const Token& t : out.tokens()) {
    ZelOutToken o{};
    o.kind = static_cast<uint8_t>(t.kind);
    o.flag = t.flag;
    o.span = t.span;
    o.input = t.input;
    // Tested before the text is appended, so that both casts below are exact. With 4294967290
    // bytes collected, a token of 10 would reach 4294967300, above the limit of 4294967295, and
    // the request aborts with nothing delivered yet.
    if (out_text.size() + t.text.size() > UINT32_MAX) abort_request("the generated code is too large");
    o.text_off = static_cast<uint32_t>(out_text.size());
    o.text_len = static_cast<uint32_t>(t.text.size());
    out_text += t.text;
    tokens.push_back(o);
  }
  // The arrays are locals that die on return, so the receiver has to copy what it keeps before it
  // returns.
  deliver(sink, ZEL_OK, tokens.data(), tokens.size(), reinterpret_cast<const uint8_t*>(out_text.data()),
          out_text.size());
  return ZEL_OK;
}

}  // namespace
}  // namespace zel

extern "C" uint32_t zel_derive_expand(uint32_t derive, const ZelInEntry* entries, size_t count,
                                      const uint8_t* text, size_t text_len, void* sink,
                                      ZelDeliver deliver) noexcept {
  // Without a receiver there is nowhere to send a text, so the returned status is the whole
  // answer.
  if (deliver == nullptr) return ZEL_BAD_INPUT;
  // `deliver` runs at most once: a failure after it (there is none today)
  // must not deliver a second answer.
  try {
    return zel::run(derive, entries, count, text, text_len, sink, deliver);
  } catch (const zel::Abort& a) {
    try {
      zel::deliver_text(sink, deliver, ZEL_ABORT, a.message);
      return ZEL_ABORT;
    } catch (...) {
    }
  } catch (const std::bad_alloc&) {
    // Building the message string may itself need memory. If that fails too, the inner handler
    // swallows the exception and control falls through to the answer without text.
    try {
      zel::deliver_text(sink, deliver, ZEL_ABORT, "zel_derive ran out of memory");
      return ZEL_ABORT;
    } catch (...) {
    }
  } catch (...) {
  }
  // Needs no allocation, so it still works when memory is exhausted. Exceptions of other types
  // also end here.
  deliver(sink, ZEL_ABORT_NO_TEXT, nullptr, 0, nullptr, 0);
  return ZEL_ABORT_NO_TEXT;
}
