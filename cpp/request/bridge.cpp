// The C boundary. Nothing is thrown across it: a refusal of the input becomes
// the tokens of a compile error, and every fault of the core, including an
// exhausted allocator, a status and a text for the Rust side.
#include "abi/bridge.h"

#include <new>
#include "base/containers.h"

#include "base/abort.h"
#include "request/expand.h"
#include "tokens/buffer.h"

namespace zel {
namespace {

// The text of the answer, each distinct text written once: the host keys the
// identifiers and literals it makes by offset, and makes each distinct one
// once. One-byte texts (every punct) have a table of their own.
class TextBlob {
 public:
  String text;

  uint32_t add(Str s) {
    if (s.empty()) return 0;
    if (s.size() == 1) {
      uint32_t& at = single_[static_cast<unsigned char>(s[0])];
      if (at == 0) at = append(s) + 1;
      return at - 1;
    }
    // Most texts are a template's, met again at the same address (a template
    // keeps each distinct text once): a lookup by address skips hashing and
    // comparing the bytes. A template's texts lie next to each other, so the
    // low bits of the address, all of them, tell them apart.
    Seen& seen = seen_[reinterpret_cast<uintptr_t>(s.data()) % kSeen];
    if (seen.at == s.data() && seen.len == s.size()) return seen.off;
    const uint32_t off = add_text(s);
    seen = Seen{s.data(), static_cast<uint32_t>(s.size()), off};
    return off;
  }

 private:
  uint32_t add_text(Str s) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash(s) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.len == 0) {
        slot = Slot{append(s), static_cast<uint32_t>(s.size())};
        ++used_;
        return slot.off;
      }
      if (slot.len == s.size() && text.substr(slot.off, slot.len) == s) return slot.off;
    }
  }

  struct Slot {
    uint32_t off;
    uint32_t len;  // 0: empty
  };
  struct Seen {
    const char* at;
    uint32_t len;
    uint32_t off;
  };
  static constexpr size_t kSeen = 128;

  static size_t hash(Str s) {
    uint64_t h = 14695981039346656037ULL;  // FNV-1a
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return static_cast<size_t>(h);
  }

  uint32_t append(Str s) {
    if (s.size() > UINT32_MAX - text.size()) abort_request("the generated code is too large");
    const auto off = static_cast<uint32_t>(text.size());
    text += s;
    return off;
  }

  void grow() {
    Vec<Slot> old(slots_.empty() ? 512 : 2 * slots_.size());
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.len == 0) continue;
      size_t i = hash(Str(text).substr(slot.off, slot.len)) & mask;
      while (slots_[i].len != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  uint32_t single_[256] = {};  // 1 + the offset of each one-byte text, or 0
  Seen seen_[kSeen] = {};      // by address: the last text seen there
  Vec<Slot> slots_;            // open addressing, at most half full
  size_t used_ = 0;
};

// The answer in the wire's form, written over the stream's own tokens: a
// wire token is no larger than a token, and token i is read before the
// wire token i, which lies at or below it, is written. A fresh array would
// be memory that the compiler's own work has left cold.
static_assert(sizeof(ZelOutToken) <= sizeof(Token) && alignof(ZelOutToken) <= alignof(Token),
              "wire tokens are written over the tokens they come from");

const ZelOutToken* to_wire(Vec<Token>& tokens, TextBlob& blob) {
  auto* bytes = reinterpret_cast<unsigned char*>(tokens.data());
  const size_t n = tokens.size();
  for (size_t i = 0; i < n; ++i) {
    // Field by field, not a copy of the token: a copy is stored as a whole
    // and read back in parts, which the processor cannot forward.
    const Token& t = tokens[i];
    const auto kind = static_cast<uint8_t>(t.kind);
    const uint8_t flag = t.flag;
    const Span span = t.span;
    const uint32_t input = t.input;
    const Str text = t.text();
    const uint32_t off = blob.add(text);
    new (bytes + i * sizeof(ZelOutToken))
        ZelOutToken{kind, flag, 0, span, input, off, static_cast<uint32_t>(text.size())};
  }
  return reinterpret_cast<const ZelOutToken*>(bytes);
}

void deliver_text(void* sink, ZelDeliver deliver, uint32_t status, Str text) {
  deliver(sink, status, nullptr, 0, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A refusal of the request's input, `number` (if any) between the two
// texts: out of line, with the message joined only here.
ZEL_COLD uint32_t refuse(void* sink, ZelDeliver deliver, Str before, Maybe<size_t> number = none,
                         Str after = "") {
  deliver_text(sink, deliver, ZEL_BAD_INPUT, concat({before, number ? to_string(*number) : String(), after}));
  return ZEL_BAD_INPUT;
}

// A refusal as the compiler's error at its culprit: the tokens of a parse error.
ZEL_COLD TokenStream refusal_tokens(const Buffer& input, const Abort& a) {
  ParseError error{a.message, kCallSite, kCallSite};
  if (a.culprit) {
    error.start = static_cast<Span>(a.culprit->first);
    error.end = static_cast<Span>(a.culprit->last);
  }
  return render_parse_error(input, error);
}

// The derive's impls, or for a refusal of the input its compile error; an
// internal error goes on to the C boundary, a fault of the core.
TokenStream expand_or_refuse(Derive derive, const Buffer& input) {
  try {
    return expand(derive, input);
  } catch (const Abort& a) {
    if (a.internal) throw;
    return refusal_tokens(input, a);
  }
}

uint32_t run(uint32_t derive, const ZelInEntry* in, size_t count, const uint8_t* text, size_t text_len,
             void* sink, ZelDeliver deliver) {
  if (derive >= kDeriveCount) return refuse(sink, deliver, "unknown derive number ", derive);
  if ((in == nullptr && count != 0) || (text == nullptr && text_len != 0)) {
    return refuse(sink, deliver, "malformed input arrays");
  }
  // Sizes first, so that a count past the model's is refused before anything is allocated for it.
  if (Maybe<String> bad = Buffer::check_size(count, text_len)) return refuse(sink, deliver, *bad);
  // Filled in place: a call per entry shows at the opt-level the core is built at.
  // `validate` refuses an unknown kind, which the cast keeps.
  Vec<Entry> entries(count);
  Entry* e = entries.data();
  for (size_t i = 0; i < count; ++i) {
    e[i].kind = static_cast<Entry::Kind>(in[i].kind);
    e[i].flag = in[i].flag;
    e[i].text_off = in[i].text_off;
    e[i].text_len = in[i].text_len;
  }
  Str blob(reinterpret_cast<const char*>(text), text_len);
  if (Maybe<String> bad = Buffer::validate(entries, blob)) return refuse(sink, deliver, *bad);
  Buffer input(move(entries), String(blob));

  TokenStream out = expand_or_refuse(static_cast<Derive>(derive), input);

  TextBlob blob_out;
  const ZelOutToken* tokens = to_wire(out.tokens(), blob_out);
  const String& out_text = blob_out.text;
  deliver(sink, ZEL_OK, tokens, out.size(), reinterpret_cast<const uint8_t*>(out_text.data()),
          out_text.size());
  return ZEL_OK;
}

}  // namespace
}  // namespace zel

extern "C" uint32_t zel_derive_expand(uint32_t derive, const ZelInEntry* entries, size_t count,
                                      const uint8_t* text, size_t text_len, void* sink,
                                      ZelDeliver deliver) noexcept {
  if (deliver == nullptr) return ZEL_BAD_INPUT;
  // `deliver` runs at most once: a failure after it (there is none today)
  // must not deliver a second answer. A refusal of the input is no failure
  // here: it comes back as tokens.
  try {
    return zel::run(derive, entries, count, text, text_len, sink, deliver);
  } catch (const zel::Abort& a) {
    try {
      zel::deliver_text(sink, deliver, ZEL_FAULT, a.message);
      return ZEL_FAULT;
    } catch (...) {
    }
  } catch (const std::bad_alloc&) {
    try {
      zel::deliver_text(sink, deliver, ZEL_FAULT, "zel_derive ran out of memory");
      return ZEL_FAULT;
    } catch (...) {
    }
  } catch (...) {
  }
  deliver(sink, ZEL_FAULT_NO_TEXT, nullptr, 0, nullptr, 0);
  return ZEL_FAULT_NO_TEXT;
}
