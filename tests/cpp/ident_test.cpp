// Identifier validity and the message for invalid ones.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/std_types.h"
#include "tokens/ident.h"

namespace zel {
namespace {

// Text with embedded NULs, which a plain `const char*` would cut short.
template <size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

TEST(Ident, Validity) {
  const std::string_view valid[] = {
      "_",        "__",    "_x",   "x1",   "a_b",  "café",  "日本",
      "ß",        "Ωmega", "type", "self", "Self", "crate", "async",  // keywords are identifiers
      "x\u0301",                                                      // combining mark continues
      "x\u00B7y",                                                     // middle dot continues
      "\u2118",                                                       // an Other_ID_Start
  };
  for (std::string_view t : valid) EXPECT_TRUE(is_valid_ident(t)) << t;

  const std::string invalid[] = {
      "",
      "r#foo",
      "r#_",
      "a::b",
      "1abc",
      "a b",
      "a-b",
      "a.b",
      "'a",
      "x!",
      " x",
      "x ",
      "\u0301x",  // combining mark cannot start
      "\u00B7x",  // nor a middle dot
      "\u037A",   // ID_Start but not XID_Start
      "😀",
      "x😀",
      bytes("a\0"),
      "\xFF",
      "x\x80",
      "\xC3",              // truncated
      "\xC1\xA1",          // overlong `a`
      "\xE0\x81\x9F",      // overlong `_`
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
  };
  for (const std::string& t : invalid) EXPECT_FALSE(is_valid_ident(t)) << t;
}

TEST(Ident, XidTableEdges) {
  // Around a gap inside Latin-1 (U+00D7 is the multiplication sign) and at
  // the ends of the code space, where a binary search slips first.
  struct Case {
    char32_t c;
    bool start, cont;
  };
  const Case cases[] = {
      {U'\u00BF', false, false},     {U'\u00C0', true, true},      {U'\u00D6', true, true},
      {U'\u00D7', false, false},     {U'\u00D8', true, true},      {U'0', false, true},
      {U'_', false, true},           {U'$', false, false},         {U'\u00AA', true, true},
      {U'\u0300', false, true},      {U'\u3400', true, true},      {U'\U00030000', true, true},
      {U'\U000E0100', false, true},  {U'\U000E01EF', false, true}, {U'\U000E01F0', false, false},
      {U'\U0010FFFF', false, false}, {0x110000, false, false},     {0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_xid_start(c.c), c.start) << std::hex << static_cast<uint32_t>(c.c);
    EXPECT_EQ(is_xid_continue(c.c), c.cont) << std::hex << static_cast<uint32_t>(c.c);
  }
}

TEST(Ident, InvalidMessage) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"a::b", R"(`"a::b"` is not a valid identifier)"},
      {"", R"(`""` is not a valid identifier)"},
      {"r#x", R"(`"r#x"` is not a valid identifier)"},
      {R"(a"b\c)", R"(`"a\"b\\c"` is not a valid identifier)"},
      {bytes("\n\t\r\0"), R"(`"\n\t\r\0"` is not a valid identifier)"},
      {"\x01 \x7f", R"(`"\u{1} \u{7f}"` is not a valid identifier)"},
      {"1 é", R"(`"1 é"` is not a valid identifier)"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(invalid_ident_message(text), message);
}

}  // namespace
}  // namespace zel
