// libFuzzer target over the C boundary, `zel_derive_expand`.
//
// The core runs inside the user's compiler, so no input may crash it, and
// whatever it delivers must be something the Rust side can rebuild. Each
// input runs one derive on one definition; the answer is checked as host.rs
// checks it, and any violation traps, which libFuzzer reports like a crash.
//
// The first byte is a header. Its low nibble, modulo one more than the
// number of derives, picks the derive in the list's order; the value past
// the list stands for an unknown derive number. Its high nibble picks the
// mode of the rest of the input:
//   - text (most header values, printable ones included, so that a seed
//     reads `0enum E { A }`, `:` being the unknown derive): Rust source,
//     lexed with `zel::lex`, so that
//     definitions that almost parse reach the parser and the generators.
//     Bytes 0x01 and 0x02 open and close an invisible group, the way the
//     compiler hands over `macro_rules!` fragments (`$t:ty`, `$e:expr`).
//     Every lexed input must also print and lex back to the same tokens.
//   - raw (header 0xE0 and up): entries built by opcodes: any kinds, flags
//     and texts, deep and unbalanced groups, out-of-range text ranges, long
//     repeated runs. Caps bound the work: an input past one is cut short.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "abi/bridge.h"
#include "support/derives.h"
#include "support/lexer.h"
#include "support/print.h"
#include "support/source_file.h"
#include "support/std_types.h"
#include "tokens/buffer.h"
#include "tokens/ident.h"

namespace {

// Far past what real code writes and past the parser's nesting limit, yet
// small: the fuzzer keeps many inputs that reach a cap, and with caps five
// times these (20k entries) it ran at a sixth of the rate on the same corpus.
// The cost of sheer size is for bench/stress.py.
constexpr size_t kMaxEntries = 4096;
constexpr size_t kMaxDepth = 1024;
constexpr size_t kMaxRepeat = 1024;

constexpr uint8_t kRawModes = 0xE0;
constexpr std::string_view kPunct = ZEL_PUNCT_CHARS;

[[noreturn]] void fail(const char* what, size_t index = SIZE_MAX) {
  if (index == SIZE_MAX) {
    std::fprintf(stderr, "zel fuzz: %s\n", what);
  } else {
    std::fprintf(stderr, "zel fuzz: output token %zu: %s\n", index, what);
  }
  __builtin_trap();
}

/// Stands for the Rust side's `str::from_utf8`, so it shares nothing with
/// the core's decoder.
bool utf8_ok(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = cp << 6 | (b & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are no UTF-8.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    i += n;
  }
  return true;
}

struct Sink {
  int calls = 0;
  uint32_t status = 0;
  std::vector<ZelOutToken> tokens;
  std::string text;
  bool null_array = false;
};

extern "C" void deliver(void* sink, uint32_t status, const ZelOutToken* tokens, size_t count,
                        const uint8_t* text, size_t text_len) {
  Sink* s = static_cast<Sink*>(sink);
  if (++s->calls > 1) return;
  s->status = status;
  if ((count != 0 && tokens == nullptr) || (text_len != 0 && text == nullptr)) {
    s->null_array = true;
    return;
  }
  if (count != 0) s->tokens.assign(tokens, tokens + count);
  if (text_len != 0) s->text.assign(reinterpret_cast<const char*>(text), text_len);
}

/// One literal as the host's `Literal::from_str` takes it: a literal token,
/// optionally preceded by `-`.
bool one_literal(std::string_view text) {
  zel::LexResult r = zel::lex(text);
  if (!r.buffer) return false;
  const zel::Buffer& b = *r.buffer;
  size_t i = 0;
  if (b.size() == 2 && b.at(0).kind == zel::Entry::Kind::Punct && b.text(0) == "-") i = 1;
  return b.size() == i + 1 && b.at(i).kind == zel::Entry::Kind::Literal;
}

/// What the input to one call was, for judging its answer.
struct Request {
  uint32_t derive;
  const std::vector<ZelInEntry>& entries;
  bool lexed;  // the entries came from the lexer, so they are well formed
};

/// Everything host.rs checks before it rebuilds the answer, and what the
/// rebuilding itself demands (`Ident::new`, `Literal::from_str`): a reply
/// the compiler would choke on is a fault here. The core refuses a token
/// whose text is not UTF-8, so every answer is UTF-8, whatever the input.
void check_answer(const Sink& s, uint32_t returned, const Request& req) {
  if (s.calls != 1) fail("deliver was not called exactly once");
  if (s.null_array) fail("a null array was delivered with a non-zero length");
  if (returned != s.status) fail("the returned status differs from the delivered one");
  if (s.status > ZEL_BAD_INPUT) fail("unknown status");
  if (req.derive >= zel::kDeriveCount) {
    if (s.status != ZEL_BAD_INPUT) fail("an unknown derive number was not refused");
    return;
  }
  if (s.status != ZEL_OK) {
    if (!s.tokens.empty()) fail("a failure delivered tokens");
    if (!utf8_ok(s.text)) fail("the failure message is not UTF-8");
    if (s.status == ZEL_FAULT_NO_TEXT)
      fail("a failure without a message (only an exhausted allocator may do that)");
    // A refusal of the input comes back as tokens: a fault is the core's own.
    if (s.status == ZEL_FAULT) {
      std::fprintf(stderr, "zel fuzz: %s: %s\n", zel::derive_name(static_cast<zel::Derive>(req.derive)),
                   s.text.c_str());
      fail("the core reported a fault");
    }
    if (req.lexed && s.status == ZEL_BAD_INPUT) {
      std::fprintf(stderr, "zel fuzz: %s\n", s.text.c_str());
      fail("lexed input was refused as malformed");
    }
    return;
  }
  // The generators make few distinct literals (the `0` of `self.0`, many
  // times over): each text is lexed once.
  std::vector<std::string_view> literals_seen;
  size_t depth = 0;
  const size_t count = req.entries.size();
  for (size_t i = 0; i < s.tokens.size(); ++i) {
    const ZelOutToken& t = s.tokens[i];
    if (t.span < ZEL_SPAN_MIXED_SITE || (t.span >= 0 && static_cast<size_t>(t.span) >= count))
      fail("span is not an input entry", i);
    if (static_cast<uint64_t>(t.text_off) + t.text_len > s.text.size())
      fail("text range outside the text", i);
    std::string_view text(s.text.data() + t.text_off, t.text_len);
    const bool leaf = t.kind == ZEL_OUT_IDENT || t.kind == ZEL_OUT_PUNCT || t.kind == ZEL_OUT_LITERAL ||
                      t.kind == ZEL_OUT_STRING;
    if (leaf && !utf8_ok(text)) fail("text is not UTF-8", i);
    switch (t.kind) {
      case ZEL_OUT_IDENT:
        if (t.flag != ZEL_IDENT_PLAIN && t.flag != ZEL_IDENT_RAW) fail("ident flag out of range", i);
        if (!zel::is_valid_ident(text)) fail("ident text is no identifier", i);
        if (t.flag == ZEL_IDENT_RAW &&
            (text == "_" || text == "self" || text == "Self" || text == "super" || text == "crate")) {
          fail("this identifier cannot be raw", i);
        }
        break;
      case ZEL_OUT_PUNCT:
        if (t.flag != ZEL_SPACING_ALONE && t.flag != ZEL_SPACING_JOINT) fail("punct spacing out of range", i);
        if (text.size() != 1 || kPunct.find(text[0]) == std::string_view::npos)
          fail("no punctuation character", i);
        break;
      case ZEL_OUT_LITERAL: {
        bool seen = false;
        for (std::string_view l : literals_seen) seen = seen || l == text;
        if (seen) break;
        if (!one_literal(text)) fail("literal text is not one literal", i);
        literals_seen.push_back(text);
        break;
      }
      case ZEL_OUT_STRING: break;
      case ZEL_OUT_OPEN:
        if (t.flag > ZEL_DELIM_NONE) fail("delimiter out of range", i);
        ++depth;
        break;
      case ZEL_OUT_CLOSE:
        if (depth == 0) fail("a group is closed that was not opened", i);
        --depth;
        break;
      case ZEL_OUT_INPUT:
        if (t.input >= count) fail("input entry does not exist", i);
        if (req.entries[t.input].kind == ZEL_IN_CLOSE) fail("input entry is the end of a group", i);
        break;
      default: fail("unknown output kind", i);
    }
  }
  if (depth != 0) fail("groups left open");
}

/// The one expansion of an input. `nulls` passes empty arrays as null
/// pointers, which the boundary must take as empty too.
void expand(const Request& req, const std::string& blob, uint8_t nulls) {
  const ZelInEntry* entries = req.entries.empty() && (nulls & 1) ? nullptr : req.entries.data();
  const uint8_t* text = blob.empty() && (nulls & 2) ? nullptr : reinterpret_cast<const uint8_t*>(blob.data());
  Sink s;
  uint32_t r = zel_derive_expand(req.derive, entries, req.entries.size(), text, blob.size(), &s, deliver);
  check_answer(s, r, req);
}

// ---------------------------------------------------------------------------
// Text mode.

constexpr char kFragOpen = '\x01';
constexpr char kFragClose = '\x02';
// Idents the lexer accepts and real code never writes: they mark where an
// invisible group opens or closes.
constexpr std::string_view kOpenMark = "__zel_fuzz_open__";
constexpr std::string_view kCloseMark = "__zel_fuzz_close__";

/// The lexer's tokens, printed, must lex back to themselves: the expander
/// shows printed tokens, and the tests compare printed forms.
void check_round_trip(const zel::Buffer& b) {
  const std::string printed = zel::print(b, zel::Range{0, static_cast<uint32_t>(b.size())});
  zel::LexResult again = zel::lex(printed);
  const zel::Buffer* a = again.buffer ? &*again.buffer : nullptr;
  size_t diff = 0;
  while (a && diff < b.size() && diff < a->size() && a->at(diff).kind == b.at(diff).kind &&
         a->at(diff).flag == b.at(diff).flag && a->text(diff) == b.text(diff)) {
    ++diff;
  }
  if (a && diff == b.size() && diff == a->size()) return;
  std::fprintf(stderr, "zel fuzz: printed: %s\n", printed.c_str());
  if (!a) std::fprintf(stderr, "zel fuzz: lexing it again failed: %s\n", zel::to_std(again.error).c_str());
  if (a) std::fprintf(stderr, "zel fuzz: it lexes differently from token %zu on\n", diff);
  fail("the lexer's tokens do not survive printing");
}

void text_mode(uint32_t derive, std::string_view body) {
  std::string source;
  source.reserve(body.size() + 64);
  for (char c : body) {
    if (c == kFragOpen || c == kFragClose) {
      source += ' ';
      source += c == kFragOpen ? kOpenMark : kCloseMark;
      source += ' ';
    } else {
      source += c;
    }
  }
  zel::LexResult lexed = zel::lex(source);
  if (!lexed.buffer) {
    // Where the command-line expander reports the failure.
    if (lexed.error.size() == 0) fail("a lex failure without a message");
    if (lexed.error_offset > source.size()) fail("a lex failure past the end of the source");
    auto lc = zel::line_column(source, lexed.error_offset);
    if (lc.first == 0 || lc.second == 0) fail("line and column are 1-based");
    return;
  }
  const zel::Buffer& b = *lexed.buffer;
  if (lexed.offsets.size() != b.size()) fail("the lexer gave no offset for every entry");
  check_round_trip(b);
  const size_t n = b.size();

  // Which marks become groups: an open mark pairs with the next close mark
  // in the same visible group; unpaired marks are dropped.
  enum Role : uint8_t { kToken, kOpen, kClose, kDropped };
  std::vector<Role> role(n, kToken);
  std::vector<std::vector<size_t>> scopes(1);
  for (size_t i = 0; i < n; ++i) {
    const zel::Entry& e = b.at(i);
    const bool mark = e.kind == zel::Entry::Kind::Ident && e.flag == ZEL_IDENT_PLAIN;
    if (mark && b.text(i) == kOpenMark) {
      role[i] = kDropped;
      scopes.back().push_back(i);
    } else if (mark && b.text(i) == kCloseMark) {
      role[i] = kDropped;
      if (!scopes.back().empty()) {
        role[scopes.back().back()] = kOpen;
        scopes.back().pop_back();
        role[i] = kClose;
      }
    } else if (e.kind == zel::Entry::Kind::Open) {
      scopes.emplace_back();
    } else if (e.kind == zel::Entry::Kind::Close && scopes.size() > 1) {
      scopes.pop_back();
    }
  }

  std::vector<ZelInEntry> in;
  std::string blob;
  in.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string_view text = zel::view(b.text(i));
    ZelInEntry e{static_cast<uint8_t>(b.at(i).kind), b.at(i).flag, 0, static_cast<uint32_t>(blob.size()),
                 static_cast<uint32_t>(text.size())};
    switch (role[i]) {
      case kOpen: e = ZelInEntry{ZEL_IN_OPEN, ZEL_DELIM_NONE, 0, 0, 0}; break;
      case kClose: e = ZelInEntry{ZEL_IN_CLOSE, ZEL_DELIM_NONE, 0, 0, 0}; break;
      case kDropped: continue;
      case kToken: blob += text; break;
    }
    in.push_back(e);
  }
  expand(Request{derive, in, true}, blob, 0);
}

// ---------------------------------------------------------------------------
// Raw mode: entries built by opcodes.

constexpr const char* kIdents[] = {
    "struct",
    "enum",
    "union",
    "pub",
    "crate",
    "super",
    "self",
    "Self",
    "in",
    "where",
    "for",
    "dyn",
    "impl",
    "fn",
    "const",
    "unsafe",
    "extern",
    "mut",
    "r",
    "a",
    "T",
    "U",
    "N",
    "u8",
    "i32",
    "u64",
    "i128",
    "f32",
    "f64",
    "usize",
    "bool",
    "str",
    "Vec",
    "Option",
    "PhantomData",
    "Box",
    "repr",
    "doc",
    "derive",
    "cfg",
    "cfg_attr",
    "allow",
    "non_exhaustive",
    "zel_traits",
    "C",
    "transparent",
    "static",
    "_",
    "x",
    "é",
    "ŝ2",
    "Zero",
    "macro_rules",
    "as",
    "move",
    "async",
    "type",
    "mod",
    "trait",
    "let",
    "match",
    "if",
    "else",
    "loop",
    "while",
    "return",
    "1x",
    "a-b",
    "",
};
constexpr const char* kLiterals[] = {
    "0",
    "1",
    "255",
    "256",
    "-1",
    "1u8",
    "0x7f",
    "0b1010_1010i64",
    "1_000_000",
    "18446744073709551615",
    "18446744073709551616",
    "340282366920938463463374607431768211455",
    "1e3",
    "1.5f32",
    "1.",
    "\"\"",
    "\"zel\"",
    "\"_zel\"",
    "\"a::b\"",
    "\"\\u{10ffff}\"",
    "\"\\x7f\"",
    "r#\"raw\"#",
    "r\"x\"",
    "b\"b\"",
    "c\"c\"",
    "'c'",
    "'\\''",
    "b'x'",
    "\"s\"suffix",
    "1usize",
    "0o777",
    "1i1",
    "\"\\\n  cont\"",
    "'",
    "\"",
    "",
};

class RawBuilder {
 public:
  explicit RawBuilder(FuzzedDataProvider& fdp) : fdp_(fdp) {}

  void run(uint32_t derive) {
    const uint8_t settings = fdp_.ConsumeIntegral<uint8_t>();
    balance_ = settings & 1;
    blob_ = fdp_.ConsumeRandomLengthString(64);
    while (fdp_.remaining_bytes() > 0 && !full()) step();
    if (balance_) {
      while (!open_.empty()) close(open_.back());
    }
    expand(Request{derive, in_, false}, blob_, static_cast<uint8_t>(settings >> 1));
  }

 private:
  void step() {
    const uint8_t op = fdp_.ConsumeIntegral<uint8_t>();
    const uint8_t flag = (op & 0x10) ? 1 : 0;
    switch (op % 16) {
      case 0:
      case 1:
      case 2: push(ZEL_IN_IDENT, flag, pick(kIdents)); break;
      case 3:
      case 4: {
        char c = kPunct[fdp_.ConsumeIntegralInRange<size_t>(0, kPunct.size() - 1)];
        push(ZEL_IN_PUNCT, flag, std::string_view(&c, 1));
        break;
      }
      case 5: push(ZEL_IN_LITERAL, 0, pick(kLiterals)); break;
      case 6:
      case 7: open(fdp_.ConsumeIntegralInRange<uint8_t>(ZEL_DELIM_PAREN, ZEL_DELIM_NONE)); break;
      case 8:
        if (!open_.empty()) close(open_.back());
        break;
      case 9:  // a close of any delimiter, matching or not, opened or not
        close(fdp_.ConsumeIntegralInRange<uint8_t>(ZEL_DELIM_PAREN, ZEL_DELIM_NONE));
        break;
      case 10: {  // deep nesting, of one delimiter or of all four in turn
        const size_t depth = magnitude(kMaxDepth);
        const uint8_t d = fdp_.ConsumeIntegralInRange<uint8_t>(ZEL_DELIM_PAREN, ZEL_DELIM_NONE + 1);
        for (size_t i = 0; i < depth && !full(); ++i) {
          open(d > ZEL_DELIM_NONE ? static_cast<uint8_t>(i % (ZEL_DELIM_NONE + 1)) : d);
        }
        break;
      }
      case 11: {  // close many
        const size_t n = magnitude(kMaxDepth);
        for (size_t i = 0; i < n && !open_.empty(); ++i) close(open_.back());
        break;
      }
      case 12: {  // repeat the last few entries many times
        const size_t k = fdp_.ConsumeIntegralInRange<size_t>(1, 16);
        const size_t times = magnitude(kMaxRepeat);
        if (k > in_.size()) break;
        std::vector<ZelInEntry> tail(in_.end() - static_cast<std::ptrdiff_t>(k), in_.end());
        for (size_t t = 0; t < times && !full(); ++t) {
          for (const ZelInEntry& e : tail) add(e);
        }
        break;
      }
      case 13: {  // an entry of any kind, flag and reserved bits
        ZelInEntry e{};
        e.kind = fdp_.ConsumeIntegral<uint8_t>();
        e.flag = fdp_.ConsumeIntegral<uint8_t>();
        e.reserved = fdp_.ConsumeIntegral<uint16_t>();
        e.text_off = fdp_.ConsumeIntegralInRange<uint32_t>(0, static_cast<uint32_t>(blob_.size()));
        e.text_len =
            fdp_.ConsumeIntegralInRange<uint32_t>(0, static_cast<uint32_t>(blob_.size() - e.text_off));
        add(e);
        break;
      }
      case 14: {  // a text range anywhere, in range or not
        ZelInEntry e{};
        e.kind = fdp_.ConsumeIntegralInRange<uint8_t>(ZEL_IN_IDENT, ZEL_IN_LITERAL);
        e.flag = flag;
        e.text_off = fdp_.ConsumeIntegral<uint32_t>();
        e.text_len = fdp_.ConsumeIntegral<uint32_t>();
        if (op & 0x20) {
          e.text_off %= static_cast<uint32_t>(blob_.size() + 2);
          e.text_len %= 8;
        }
        add(e);
        break;
      }
      case 15: {  // text of any bytes
        const std::string text = fdp_.ConsumeRandomLengthString(32);
        push(fdp_.ConsumeIntegralInRange<uint8_t>(ZEL_IN_IDENT, ZEL_IN_LITERAL), flag, text);
        break;
      }
    }
  }

  /// A count spread over magnitudes up to `max`, mostly small, so that the
  /// big ones stay rare and most inputs fast.
  size_t magnitude(size_t max) {
    const uint16_t v = fdp_.ConsumeIntegral<uint16_t>();
    unsigned shift = (v >> 8) % 32;
    if (shift > 5) shift %= 3;
    const size_t n = static_cast<size_t>(v & 0xFF) << shift;
    return n < max ? n : max;
  }

  template <size_t N>
  std::string_view pick(const char* const (&table)[N]) {
    return table[fdp_.ConsumeIntegralInRange<size_t>(0, N - 1)];
  }

  void push(uint8_t kind, uint8_t flag, std::string_view text) {
    if (full()) return;
    add(ZelInEntry{kind, flag, 0, static_cast<uint32_t>(blob_.size()), static_cast<uint32_t>(text.size())});
    blob_.append(text.data(), text.size());
  }

  void open(uint8_t d) { add(ZelInEntry{ZEL_IN_OPEN, d, 0, 0, 0}); }
  void close(uint8_t d) { add(ZelInEntry{ZEL_IN_CLOSE, d, 0, 0, 0}); }

  /// No room for one more entry and, when the input is to be balanced, the
  /// closes it may need.
  bool full() const { return in_.size() + 1 + (balance_ ? open_.size() + 1 : 0) > kMaxEntries; }

  void add(const ZelInEntry& e) {
    const bool closing = e.kind == ZEL_IN_CLOSE && !open_.empty();
    if (full() && !(balance_ && closing)) return;
    in_.push_back(e);
    if (e.kind == ZEL_IN_OPEN) {
      open_.push_back(e.flag);
    } else if (closing) {
      open_.pop_back();
    }
  }

  FuzzedDataProvider& fdp_;
  bool balance_ = false;
  std::string blob_;
  std::vector<ZelInEntry> in_;
  std::vector<uint8_t> open_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t header = data[0];
  // One value past the list: a derive number the boundary must refuse.
  const uint32_t pick = (header & 0x0F) % (zel::kDeriveCount + 1);
  const uint32_t derive = pick < zel::kDeriveCount ? pick : (header & 0x80) ? UINT32_MAX : zel::kDeriveCount;
  if (header < kRawModes) {
    text_mode(derive, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  } else {
    FuzzedDataProvider fdp(data + 1, size - 1);
    RawBuilder(fdp).run(derive);
  }
  return 0;
}
