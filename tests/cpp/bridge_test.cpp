// The C boundary's refusals of malformed input, as the Rust side would see them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "abi/bridge.h"
#include "request/derive.h"

namespace zel {
namespace {

struct Answer {
  int calls = 0;
  uint32_t status = UINT32_MAX;
  std::string text;
};

extern "C" void keep_answer(void* sink, uint32_t status, const ZelOutToken*, size_t, const uint8_t* text,
                            size_t text_len) {
  auto* a = static_cast<Answer*>(sink);
  ++a->calls;
  a->status = status;
  a->text.assign(reinterpret_cast<const char*>(text), text_len);
}

Answer call(const ZelInEntry* entries, size_t count, const std::string& text, size_t text_len) {
  Answer a;
  const uint32_t returned =
      zel_derive_expand(static_cast<uint32_t>(Derive::FromPrimitive), entries, count,
                        reinterpret_cast<const uint8_t*>(text.data()), text_len, &a, keep_answer);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(returned, a.status);
  return a;
}

ZelInEntry leaf(uint8_t kind, uint32_t off, uint32_t len) { return ZelInEntry{kind, 0, 0, off, len}; }

TEST(Bridge, EachTokensTextIsUtf8) {
  // `enum é { A }` over the text "enuméA", where `é` is the two bytes C3 A9.
  const std::string text =
      "enum\xC3\xA9"
      "A";
  const ZelInEntry open{ZEL_IN_OPEN, ZEL_DELIM_BRACE, 0, 0, 0};
  const ZelInEntry close{ZEL_IN_CLOSE, ZEL_DELIM_BRACE, 0, 0, 0};
  auto definition = [&](ZelInEntry name) {
    return std::vector<ZelInEntry>{leaf(ZEL_IN_IDENT, 0, 4), name, open, leaf(ZEL_IN_IDENT, 6, 1), close};
  };
  const std::vector<ZelInEntry> whole = definition(leaf(ZEL_IN_IDENT, 4, 2));
  EXPECT_EQ(call(whole.data(), whole.size(), text, text.size()).status, ZEL_OK);

  struct Case {
    const char* what;
    std::vector<ZelInEntry> entries;
    std::string text;
  };
  // The whole text is UTF-8 in the first three; a range splits its `é`.
  const Case cases[] = {
      {"ends inside a character", definition(leaf(ZEL_IN_IDENT, 4, 1)), text},
      {"starts inside a character", definition(leaf(ZEL_IN_IDENT, 5, 1)), text},
      {"a punctuation of one continuation byte", definition(leaf(ZEL_IN_PUNCT, 5, 1)), text},
      {"a literal with a byte that is never UTF-8", definition(leaf(ZEL_IN_LITERAL, 4, 3)), "enum\"\xFF\"A"},
  };
  for (const Case& c : cases) {
    const Answer a = call(c.entries.data(), c.entries.size(), c.text, c.text.size());
    EXPECT_EQ(a.status, ZEL_BAD_INPUT) << c.what;
    EXPECT_EQ(a.text, "input token 1 has text that is not UTF-8") << c.what;
  }
}

TEST(Bridge, SizesPastTheModelAreRefusedBeforeAnyAllocation) {
  // One real entry and one real byte behind counts that claim far more:
  // the refusal must come before the core allocates or reads that much.
  const ZelInEntry one = leaf(ZEL_IN_IDENT, 0, 1);
  const std::string text = "x";
  struct Case {
    uint64_t count;
    uint64_t text_len;
    const char* message;
  };
  const Case cases[] = {
      {uint64_t{1} << 60, 1, "too many input tokens"},
      {UINT64_MAX, 1, "too many input tokens"},
      {INT32_MAX, 1, "too many input tokens"},
      {1, uint64_t{UINT32_MAX} + 1, "the input text is too large"},
      {1, UINT64_MAX, "the input text is too large"},
      {uint64_t{1} << 60, uint64_t{1} << 60, "too many input tokens"},
  };
  for (const Case& c : cases) {
    if (c.count > SIZE_MAX || c.text_len > SIZE_MAX) continue;  // a 32-bit size_t cannot say it
    const Answer a = call(&one, static_cast<size_t>(c.count), text, static_cast<size_t>(c.text_len));
    EXPECT_EQ(a.status, ZEL_BAD_INPUT) << c.count << " " << c.text_len;
    EXPECT_EQ(a.text, c.message) << c.count << " " << c.text_len;
  }
}

}  // namespace
}  // namespace zel
