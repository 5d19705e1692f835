// The C boundary as the Rust side sees it: its refusals of malformed input,
// a refused definition's compile error, and the text's one offset per text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "abi/bridge.h"
#include "request/derive.h"
#include "support.h"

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

/// A whole answer, tokens too.
struct Reply {
  uint32_t status = UINT32_MAX;
  std::vector<ZelOutToken> tokens;
  std::string text;
  std::string text_of(const ZelOutToken& t) const { return text.substr(t.text_off, t.text_len); }
};

extern "C" void keep_reply(void* sink, uint32_t status, const ZelOutToken* tokens, size_t count,
                           const uint8_t* text, size_t text_len) {
  auto* r = static_cast<Reply*>(sink);
  r->status = status;
  r->tokens.assign(tokens, tokens + count);
  r->text.assign(reinterpret_cast<const char*>(text), text_len);
}

/// `derive` run through the boundary on the lexed `source`, whose tokens
/// are the input entries.
Reply through_bridge(Derive derive, const Buffer& input) {
  std::vector<ZelInEntry> entries;
  std::string text;
  for (size_t i = 0; i < input.size(); ++i) {
    const Str t = input.text(i);
    entries.push_back(ZelInEntry{static_cast<uint8_t>(input.at(i).kind), input.at(i).flag, 0,
                                 static_cast<uint32_t>(text.size()), static_cast<uint32_t>(t.size())});
    text.append(t.data(), t.size());
  }
  Reply r;
  const uint32_t returned =
      zel_derive_expand(static_cast<uint32_t>(derive), entries.data(), entries.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), text.size(), &r, keep_reply);
  EXPECT_EQ(returned, r.status);
  return r;
}

TEST(Bridge, ARefusalIsACompileErrorAtItsCulprit) {
  struct Case {
    Derive derive;
    const char* source;
    const char* message;
    // The input entries the error spans, first and last (a group's opening
    // entry is the whole group); -1 for the call site.
    int first, last;
  };
  const Case cases[] = {
      {Derive::Zero, "struct P(u8, u8);", "This trait can only be derived for newtypes", -1, -1},
      {Derive::FromPrimitive, "struct P(u8, u8);",
       "`FromPrimitive` can be applied only to enums and newtypes, P is neither", -1, -1},
      {Derive::ToPrimitive, "enum E { A, V(u8) }",
       "`ToPrimitive` can be applied only to unitary enums and newtypes, E::V is either struct or tuple", 5,
       5},
      {Derive::One, "struct N { pub x: u8 }",
       "zel-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style "
       "newtype, "
       "or submit a PR!",
       3, 6},
      {Derive::One, "struct N { x: Vec<u8> }",
       "zel-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style "
       "newtype, "
       "or submit a PR!",
       3, 8},
      {Derive::Zero, "#[zel_traits = 5] struct W(u8);", "#[zel_traits] attribute value must be a str", 4, 4},
      {Derive::Zero, "#[zel_traits] struct W(u8);", "#[zel_traits] attribute value must be a str", 0, 1},
      {Derive::Zero, "#[zel_traits(zt)] struct W(u8);", "#[zel_traits] attribute value must be a str", 0, 1},
      {Derive::Unsigned, "#[zel_traits = \"a::b\"] struct W(u8);", "`\"a::b\"` is not a valid identifier", 4,
       4},
      {Derive::Zel, "#[zel_traits = \"_\"] struct W(u8);", "`\"_\"` is not a valid identifier", 4, 4},
  };
  for (const Case& c : cases) {
    const Buffer input = test::lex_ok(c.source);
    const Reply r = through_bridge(c.derive, input);
    ASSERT_EQ(r.status, ZEL_OK) << c.source << ": " << r.text;
    // `:: core :: compile_error ! { "message" }`: the path at the first
    // token, the braces and the message at the last.
    ASSERT_EQ(r.tokens.size(), 10u) << c.source;
    std::string path;
    for (size_t i = 0; i < 7; ++i) {
      path += r.text_of(r.tokens[i]);
      EXPECT_EQ(r.tokens[i].span, c.first) << c.source << " token " << i;
    }
    EXPECT_EQ(path, "::core::compile_error!") << c.source;
    EXPECT_EQ(r.tokens[7].kind, ZEL_OUT_OPEN);
    EXPECT_EQ(r.tokens[7].flag, ZEL_DELIM_BRACE);
    EXPECT_EQ(r.tokens[8].kind, ZEL_OUT_STRING);
    EXPECT_EQ(r.text_of(r.tokens[8]), c.message) << c.source;
    EXPECT_EQ(r.tokens[7].span, c.last) << c.source;
    EXPECT_EQ(r.tokens[8].span, c.last) << c.source;
    EXPECT_EQ(r.tokens[9].kind, ZEL_OUT_CLOSE);
  }
}

TEST(Bridge, EachDistinctTextIsWrittenOnceSoItsOffsetNamesIt) {
  // Answers with many repeated texts, of one byte and longer, from templates
  // and from the input.
  const Buffer unit = test::lex_ok("#[zel_traits = \"zt\"] enum E { A, B = 3, C }");
  const Buffer newtype = test::lex_ok("struct Meters(f64);");
  const std::pair<Derive, const Buffer*> requests[] = {
      {Derive::FromPrimitive, &unit}, {Derive::ToPrimitive, &unit}, {Derive::Float, &newtype},
      {Derive::ZelOps, &newtype},     {Derive::ZelCast, &newtype},
  };
  for (const auto& [derive, input] : requests) {
    const Reply r = through_bridge(derive, *input);
    ASSERT_EQ(r.status, ZEL_OK);
    std::vector<std::pair<std::string, uint32_t>> seen;  // text, offset
    for (const ZelOutToken& t : r.tokens) {
      if (t.text_len == 0) continue;
      const std::string text = r.text_of(t);
      for (const auto& [other, off] : seen) {
        EXPECT_EQ(text == other, t.text_off == off)
            << "`" << text << "` at " << t.text_off << ", `" << other << "` at " << off;
      }
      seen.emplace_back(text, t.text_off);
    }
    EXPECT_GT(r.tokens.size(), 50u);
  }
}

}  // namespace
}  // namespace zel
