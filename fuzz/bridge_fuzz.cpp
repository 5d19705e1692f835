// libFuzzer target over the C boundary, `zel_derive_expand`.
//
// The core runs inside the user's compiler, so no input may crash it, and
// whatever it delivers must be something the Rust side can rebuild. Each
// fuzz input becomes one flat entry sequence and is expanded by every derive
// (and an unknown derive number); the answer is checked here and any
// violation traps, which libFuzzer reports like a crash.
//
// Decoding of the fuzz bytes, by the first byte:
//   - printable ASCII or whitespace: the whole input is Rust source text. It
//     is lexed with `zel::lex`, so definitions that almost parse reach the
//     parser and the generators. Bytes 0x01 and 0x02 open and close an
//     invisible group, the way the compiler hands over `macro_rules!`
//     fragments (`$t:ty`, `$e:expr`, ...).
//   - 0x00..0x08: the same, after a header: a density byte and a 4-byte seed
//     that wrap random token trees of the source in invisible groups.
//   - anything else: raw entries, built by opcodes: random kinds (invalid
//     ones included), flags, texts (any bytes), deep and unbalanced groups,
//     out-of-range text ranges and long repeated runs.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/bridge.h"
#include "frame/expand.h"
#include "support/print.h"
#include "support/source_file.h"
#include "tokens/abort.h"
#include "tokens/buffer.h"
#include "tokens/ident.h"
#include "tokens/lexer.h"
#include "tokens/utf8.h"

namespace {

// Bounds that keep one input to well under the per-input timeout while
// still reaching depths and lengths far past what real code writes.
constexpr size_t kMaxEntries = 300000;
constexpr size_t kMaxDeep = 120000;
constexpr size_t kMaxRepeat = 60000;
constexpr size_t kEveryDeriveUpTo = 4096;

[[noreturn]] void fail(const char* what, size_t index = SIZE_MAX) {
  if (index == SIZE_MAX) {
    std::fprintf(stderr, "zel fuzz: %s\n", what);
  } else {
    std::fprintf(stderr, "zel fuzz: output token %zu: %s\n", index, what);
  }
  __builtin_trap();
}

bool utf8_ok(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    size_t n = zel::decode_utf8(s, i, c);
    if (n == 0) return false;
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

constexpr std::string_view kHostPunct = "=<>!~+-*/%^&|@.,;:#$?'";

/// Everything the Rust side relies on before it rebuilds the answer, and a
/// little more: what the compiler would reject later is a fault here too.
void check_answer(const Sink& s, uint32_t returned, uint32_t derive, const std::vector<ZelInEntry>& in,
                  bool valid_utf8, bool lexed) {
  if (s.calls != 1) fail("deliver was not called exactly once");
  if (s.null_array) fail("a null array was delivered with a non-zero length");
  if (returned != s.status) fail("the returned status differs from the delivered one");
  if (s.status > ZEL_BAD_INPUT) fail("unknown status");
  if (derive >= 10) {
    if (s.status != ZEL_BAD_INPUT) fail("an unknown derive number was not refused");
    return;
  }
  if (s.status != ZEL_OK) {
    if (!s.tokens.empty()) fail("a failure delivered tokens");
    if (valid_utf8 && !utf8_ok(s.text)) fail("the failure message is not UTF-8");
    if (s.status == ZEL_ABORT_NO_TEXT)
      fail("a failure without a message (only an exhausted allocator may do that)");
    // Messages quote user text, so only the prefix of `internal_error` counts.
    if (s.status == ZEL_ABORT && s.text.rfind("zel_derive internal error", 0) == 0) {
      std::fprintf(stderr, "zel fuzz: %s\n", s.text.c_str());
      fail("the core reported an internal error");
    }
    // The lexer's entries are always well formed.
    if (lexed && s.status == ZEL_BAD_INPUT) {
      std::fprintf(stderr, "zel fuzz: %s\n", s.text.c_str());
      fail("lexed input was refused as malformed");
    }
    return;
  }
  size_t depth = 0;
  const size_t count = in.size();
  for (size_t i = 0; i < s.tokens.size(); ++i) {
    const ZelOutToken& t = s.tokens[i];
    if (t.span < -1 || (t.span >= 0 && static_cast<size_t>(t.span) >= count))
      fail("span is not an input entry", i);
    if (static_cast<uint64_t>(t.text_off) + t.text_len > s.text.size())
      fail("text range outside the text", i);
    std::string_view text(s.text.data() + t.text_off, t.text_len);
    switch (t.kind) {
      case 0:  // ident
        if (t.flag > 1) fail("ident flag out of range", i);
        if (valid_utf8 && !zel::is_valid_ident(text)) fail("ident text is no identifier", i);
        if (t.flag == 1 &&
            (text == "_" || text == "self" || text == "Self" || text == "super" || text == "crate")) {
          fail("this identifier cannot be raw", i);
        }
        break;
      case 1:  // punct
        if (t.flag > 1) fail("punct spacing out of range", i);
        if (text.size() != 1 || kHostPunct.find(text[0]) == std::string_view::npos)
          fail("no punctuation character", i);
        break;
      case 2:  // literal text
        if (valid_utf8 && !one_literal(text)) fail("literal text is not one literal", i);
        break;
      case 3:  // string value
        if (valid_utf8 && !utf8_ok(text)) fail("string value is not UTF-8", i);
        break;
      case 4:
        if (t.flag > 3) fail("delimiter out of range", i);
        ++depth;
        break;
      case 5:
        if (depth == 0) fail("a group is closed that was not opened", i);
        --depth;
        break;
      case 6:
        if (t.input >= count) fail("input entry does not exist", i);
        if (in[t.input].kind == 4) fail("input entry is the end of a group", i);
        break;
      default: fail("unknown output kind", i);
    }
  }
  if (depth != 0) fail("groups left open");
}

void expand_all(const std::vector<ZelInEntry>& in, const std::string& blob, uint8_t invalid_pick,
                bool valid_utf8, bool lexed) {
  const ZelInEntry* entries = in.empty() && (invalid_pick & 1) ? nullptr : in.data();
  const uint8_t* text =
      blob.empty() && (invalid_pick & 2) ? nullptr : reinterpret_cast<const uint8_t*>(blob.data());
  const uint32_t unknown = (invalid_pick & 4) ? UINT32_MAX : 10u + invalid_pick;
  // Long inputs test the cost of depth and length, which every derive shares
  // through the bridge and the parser: one derive is enough for them.
  const bool one = in.size() > kEveryDeriveUpTo;
  for (uint32_t derive = 0; derive <= 10; ++derive) {
    if (one && derive < 10 && derive != invalid_pick % 10) continue;
    uint32_t d = derive < 10 ? derive : unknown;
    Sink s;
    uint32_t r = zel_derive_expand(d, entries, in.size(), text, blob.size(), &s, deliver);
    check_answer(s, r, d, in, valid_utf8, lexed);
  }
}

// ---------------------------------------------------------------------------
// Structured mode: Rust-ish source text.

/// The command-line expander's path: expand in-process and print the result.
void printed(const zel::Buffer& b, uint32_t seed) {
  try {
    zel::TokenStream out = zel::expand(static_cast<zel::Derive>(seed % zel::kDeriveCount), b);
    std::string text = zel::print(out, &b);
    if (!out.empty() && text.empty()) fail("printed nothing for tokens");
  } catch (const zel::Abort&) {
  }
}

constexpr char kFragOpen = '\x01';
constexpr char kFragClose = '\x02';
// Idents the lexer accepts and real code never writes: they mark where an
// invisible group opens or closes.
constexpr std::string_view kOpenMark = "__zel_fuzz_open__";
constexpr std::string_view kCloseMark = "__zel_fuzz_close__";

uint32_t xorshift(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

void structured(const uint8_t* data, size_t size) {
  uint32_t density = 0;
  uint32_t seed = 0;
  if (size > 0 && data[0] <= 0x08) {
    if (size < 6) return;
    density = data[1];
    std::memcpy(&seed, data + 2, 4);
    data += 6;
    size -= 6;
  }
  if (seed == 0) seed = 0x9e3779b9u;

  std::string source;
  source.reserve(size + 64);
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == kFragOpen) {
      source += ' ';
      source += kOpenMark;
      source += ' ';
    } else if (c == kFragClose) {
      source += ' ';
      source += kCloseMark;
      source += ' ';
    } else {
      source += c;
    }
  }
  zel::LexResult lexed = zel::lex(source);
  if (!lexed.buffer) {
    // Where the command-line expander reports the failure.
    if (lexed.error.empty()) fail("a lex failure without a message");
    if (lexed.error_offset > source.size()) fail("a lex failure past the end of the source");
    auto lc = zel::line_column(source, lexed.error_offset);
    if (lc.first == 0 || lc.second == 0) fail("line and column are 1-based");
    return;
  }
  const zel::Buffer& b = *lexed.buffer;
  if (lexed.offsets.size() != b.size()) fail("the lexer gave no offset for every entry");
  printed(b, seed);
  const size_t n = b.size();

  // Which markers become groups: an open mark pairs with the next close mark
  // in the same visible group; unpaired marks are dropped.
  std::vector<uint8_t> role(n, 0);  // 0 token, 1 open, 2 close, 3 dropped
  {
    std::vector<std::vector<size_t>> scopes(1);
    for (size_t i = 0; i < n; ++i) {
      const zel::Entry& e = b.at(i);
      bool is_mark = e.kind == zel::Entry::Kind::Ident && e.flag == 0;
      if (is_mark && b.text(i) == kOpenMark) {
        role[i] = 3;
        scopes.back().push_back(i);
      } else if (is_mark && b.text(i) == kCloseMark) {
        role[i] = 3;
        if (!scopes.back().empty()) {
          role[scopes.back().back()] = 1;
          scopes.back().pop_back();
          role[i] = 2;
        }
      } else if (e.kind == zel::Entry::Kind::Open) {
        scopes.emplace_back();
      } else if (e.kind == zel::Entry::Kind::Close) {
        if (scopes.size() > 1) scopes.pop_back();
      }
    }
  }

  // Random wraps: around the tree starting at i and up to three siblings.
  std::vector<uint32_t> wraps_before(n, 0);
  std::vector<uint32_t> closes_after(n, 0);
  if (density != 0) {
    std::vector<size_t> scope_end{n};
    for (size_t i = 0; i < n; ++i) {
      const zel::Entry& e = b.at(i);
      while (scope_end.size() > 1 && i >= scope_end.back()) scope_end.pop_back();
      if (e.kind == zel::Entry::Kind::Close || role[i] != 0) continue;
      if (xorshift(seed) % 256 < density) {
        size_t end = e.kind == zel::Entry::Kind::Open ? e.match : i;
        uint32_t more = xorshift(seed) % 4;
        for (; more > 0; --more) {
          size_t next = end + 1;
          while (next < scope_end.back() && role[next] != 0) ++next;
          if (next >= scope_end.back() || b.at(next).kind == zel::Entry::Kind::Close) break;
          end = b.at(next).kind == zel::Entry::Kind::Open ? b.at(next).match : next;
        }
        ++wraps_before[i];
        ++closes_after[end];
      }
      if (e.kind == zel::Entry::Kind::Open) scope_end.push_back(e.match);
    }
  }

  std::vector<ZelInEntry> in;
  std::string blob;
  in.reserve(n + 16);
  auto push = [&](uint8_t kind, uint8_t flag, std::string_view text) {
    ZelInEntry e{};
    e.kind = kind;
    e.flag = flag;
    e.text_off = static_cast<uint32_t>(blob.size());
    e.text_len = static_cast<uint32_t>(text.size());
    blob.append(text.data(), text.size());
    in.push_back(e);
  };
  constexpr uint8_t kNone = 3;
  for (size_t i = 0; i < n; ++i) {
    for (uint32_t k = 0; k < wraps_before[i]; ++k) push(3, kNone, {});
    const zel::Entry& e = b.at(i);
    switch (role[i]) {
      case 1: push(3, kNone, {}); break;
      case 2: push(4, kNone, {}); break;
      case 3: break;
      default: push(static_cast<uint8_t>(e.kind), e.flag, b.text(i)); break;
    }
    for (uint32_t k = 0; k < closes_after[i]; ++k) push(4, kNone, {});
  }
  expand_all(in, blob, static_cast<uint8_t>(seed), true, true);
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
    "__zel_fuzz_open__",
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
constexpr std::string_view kPunct = "=<>!~+-*/%^&|@.,;:#$?'";

class RawBuilder {
 public:
  explicit RawBuilder(FuzzedDataProvider& fdp) : fdp_(fdp) {}

  void run() {
    const uint8_t settings = fdp_.ConsumeIntegral<uint8_t>();
    blob_ = fdp_.ConsumeRandomLengthString(64);
    while (fdp_.remaining_bytes() > 0 && in_.size() < kMaxEntries) step();
    if (settings & 1) {
      // Balanced at the end, past the entry bound if need be.
      while (!open_.empty()) {
        in_.push_back(ZelInEntry{4, open_.back(), 0, 0, 0});
        open_.pop_back();
      }
    }
    bool valid = utf8_ok(blob_);
    expand_all(in_, blob_, static_cast<uint8_t>(settings >> 1), valid, false);
  }

 private:
  void step() {
    const uint8_t op = fdp_.ConsumeIntegral<uint8_t>();
    switch (op % 16) {
      case 0:
      case 1:
      case 2: {
        std::string_view text = pick_ident();
        push(0, (op & 0x10) ? 1 : 0, text);
        break;
      }
      case 3:
      case 4: {
        char c = kPunct[fdp_.ConsumeIntegralInRange<size_t>(0, kPunct.size() - 1)];
        push(1, (op & 0x10) ? 1 : 0, std::string_view(&c, 1));
        break;
      }
      case 5: {
        size_t k = fdp_.ConsumeIntegralInRange<size_t>(0, sizeof(kLiterals) / sizeof(*kLiterals) - 1);
        push(2, 0, kLiterals[k]);
        break;
      }
      case 6:
      case 7: open(fdp_.ConsumeIntegralInRange<uint8_t>(0, 3)); break;
      case 8:
        if (!open_.empty()) close(open_.back());
        break;
      case 9:  // a close of any delimiter, matching or not, opened or not
        close(fdp_.ConsumeIntegralInRange<uint8_t>(0, 3));
        break;
      case 10: {  // deep nesting, of one delimiter or alternating ones
        size_t depth = magnitude(kMaxDeep);
        uint8_t d = fdp_.ConsumeIntegralInRange<uint8_t>(0, 4);
        for (size_t i = 0; i < depth && in_.size() < kMaxEntries; ++i) open(d == 4 ? i % 4 : d);
        break;
      }
      case 11: {  // close many
        size_t n = magnitude(kMaxDeep);
        for (size_t i = 0; i < n && !open_.empty(); ++i) close(open_.back());
        break;
      }
      case 12: {  // repeat the last few entries many times
        size_t k = fdp_.ConsumeIntegralInRange<size_t>(1, 16);
        size_t times = magnitude(kMaxRepeat);
        if (k > in_.size()) break;
        std::vector<ZelInEntry> tail(in_.end() - static_cast<std::ptrdiff_t>(k), in_.end());
        for (size_t t = 0; t < times && in_.size() < kMaxEntries; ++t) {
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
        e.kind = fdp_.ConsumeIntegralInRange<uint8_t>(0, 2);
        e.flag = fdp_.ConsumeIntegralInRange<uint8_t>(0, 1);
        e.text_off = fdp_.ConsumeIntegral<uint32_t>();
        e.text_len = fdp_.ConsumeIntegral<uint32_t>();
        if (op & 0x10) {
          e.text_off %= static_cast<uint32_t>(blob_.size() + 2);
          e.text_len %= 8;
        }
        add(e);
        break;
      }
      case 15: {  // text of any bytes
        std::string text = fdp_.ConsumeRandomLengthString(32);
        push(fdp_.ConsumeIntegralInRange<uint8_t>(0, 2), (op & 0x10) ? 1 : 0, text);
        break;
      }
    }
  }

  /// A count spread over magnitudes up to 2^17, mostly small, so that the
  /// huge ones stay rare and most inputs fast.
  size_t magnitude(size_t max) {
    uint16_t v = fdp_.ConsumeIntegral<uint16_t>();
    unsigned shift = (v >> 8) % 32;
    if (shift > 9) shift %= 3;
    size_t n = static_cast<size_t>(v & 0xFF) << shift;
    return n < max ? n : max;
  }

  std::string_view pick_ident() {
    size_t k = fdp_.ConsumeIntegralInRange<size_t>(0, sizeof(kIdents) / sizeof(*kIdents) - 1);
    return kIdents[k];
  }

  void push(uint8_t kind, uint8_t flag, std::string_view text) {
    ZelInEntry e{};
    e.kind = kind;
    e.flag = flag;
    e.text_off = static_cast<uint32_t>(blob_.size());
    e.text_len = static_cast<uint32_t>(text.size());
    blob_.append(text.data(), text.size());
    add(e);
  }

  void open(uint8_t d) { add(ZelInEntry{3, d, 0, 0, 0}); }
  void close(uint8_t d) { add(ZelInEntry{4, d, 0, 0, 0}); }

  void add(const ZelInEntry& e) {
    if (in_.size() >= kMaxEntries) return;
    in_.push_back(e);
    if (e.kind == 3) {
      open_.push_back(e.flag);
    } else if (e.kind == 4 && !open_.empty()) {
      open_.pop_back();
    }
  }

  FuzzedDataProvider& fdp_;
  std::string blob_;
  std::vector<ZelInEntry> in_;
  std::vector<uint8_t> open_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t first = size > 0 ? data[0] : 0x20;
  const bool text =
      first <= 0x08 || first == '\t' || first == '\n' || first == '\r' || (first >= 0x20 && first < 0x7f);
  if (text) {
    structured(data, size);
  } else {
    FuzzedDataProvider fdp(data + 1, size - 1);
    RawBuilder(fdp).run();
  }
  return 0;
}
