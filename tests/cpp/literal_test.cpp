// String literal decoding and quoting.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/doc_comment.h"
#include "support/std_types.h"
#include "tokens/literal.h"

namespace zel {
namespace {

// Text with embedded NULs, which a plain `const char*` would cut short.
template <size_t N>
std::string bytes(const char (&text)[N]) {
  // N counts the terminator the compiler adds, so N - 1 drops that one and keeps the NULs that
  // were written: `bytes("a\0")` has two characters.
  return std::string(text, N - 1);
}

// No value means the text is refused, which differs from a valid literal whose value is empty. The
// text is an owning string because some rows are put together at run time.
struct ValueCase {
  std::string text;
  std::optional<std::string> value;
};

const std::optional<std::string> kNone = std::nullopt;

TEST(StringLiteralValue, Escapes) {
  const ValueCase cases[] = {
      {R"("")", ""},
      {R"("plain text")", "plain text"},
      {R"("café 日本 😀")", "café 日本 😀"},
      {R"("\n\r\t\\\0\'\"")", bytes("\n\r\t\\\0'\"")},
      {R"("'")", "'"},
      {R"("\x41\x7F\x00\x7f")", bytes("A\x7F\0\x7f")},
      {R"("\x80")", kNone},
      {R"("\xFF")", kNone},
      {R"("\x4")", kNone},
      {R"("\xG1")", kNone},
      {R"("\u{41}\u{e9}\u{1F600}")", "Aé😀"},
      {R"("\u{10FFFF}")", "\xF4\x8F\xBF\xBF"},
      {R"("\u{000041}")", "A"},
      {R"("\u{1_F6_0__0_}")", "😀"},
      {R"("\u{0000041}")", kNone},  // seven digits
      {R"("\u{_41}")", kNone},
      {R"("\u{}")", kNone},
      {R"("\u{D800}")", kNone},
      {R"("\u{DFFF}")", kNone},
      {R"("\u{110000}")", kNone},
      {R"("\u41")", kNone},
      {R"("\u{41")", kNone},
      {R"("\u{4g}")", kNone},
      {R"("\q")", kNone},
      {R"("\ ")", kNone},
      {R"("\U{41}")", kNone},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(to_std(string_literal_value(c.text)), c.value) << c.text;
}

// A backslash before a line break swallows the break and all whitespace after it, further line
// breaks included. It stops at the first other character, and an escape counts as one: after the
// skip, `\n b` still gives a line feed, a space and `b`. CRLF works like LF in both places, but a
// CR alone is refused even after a backslash.
TEST(StringLiteralValue, LineBreaks) {
  const ValueCase cases[] = {
      {"\"a\nb\"", "a\nb"},     {"\"a\r\nb\"", "a\nb"},  // CRLF reads as LF
      {"\"a\rb\"", kNone},                               // a lone CR may not appear
      {"\"a\\\n    b\"", "ab"}, {"\"a\\\n \t\n\n  b\"", "ab"}, {"\"a\\\r\n  b\"", "ab"},
      {"\"a\\\n\"", "a"},       {"\"a\\\n  \\n b\"", "a\n b"},  // only whitespace is skipped
      {"\"a\\\r b\"", kNone},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(to_std(string_literal_value(c.text)), c.value) << c.text;
}

// The first quote followed by enough hashes closes the string, and the text must end right there.
// `r#"a"#b"#` closes after `a` and leaves `b"#` over, so it has no value. Backslashes stand for
// themselves, while CRLF still folds to LF and a lone CR is still refused.
TEST(StringLiteralValue, RawStrings) {
  const ValueCase cases[] = {
      {R"(r"")", ""},
      {R"(r"a\nb\")", R"(a\nb\)"},
      {R"(r#"a "b" c"#)", R"(a "b" c)"},
      {R"(r##"a"#b"##)", R"(a"#b)"},
      {"r\"a\r\nb\"", "a\nb"},
      {"r" + std::string(255, '#') + "\"x\"" + std::string(255, '#'), "x"},
      {"r" + std::string(256, '#') + "\"x\"" + std::string(256, '#'), kNone},
      {R"(r#"a"#b"#)", kNone},  // closed before the end
      {R"(r#"a")", kNone},
      {R"(r#"a"##)", kNone},
      {R"(r##"a"#)", kNone},
      {R"(r#a"#)", kNone},
      {R"(r")", kNone},
      {R"(r#")", kNone},
      {"r\"a\rb\"", kNone},
      {R"(r"x"s)", kNone},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(to_std(string_literal_value(c.text)), c.value) << c.text;
}

// Byte and C strings, characters, numbers and any suffix are refused, as is whitespace around the
// literal. A single `"` must not serve as both opening and closing quote, and in `"\"` the last
// quote is escaped, so nothing closes the string. Bytes that are no valid UTF-8 give no value
// either.
TEST(StringLiteralValue, NotPlainStrings) {
  const std::string_view cases[] = {
      "",
      R"(b"a")",
      R"(br"a")",
      R"(br#"a"#)",
      R"(c"a")",
      R"(cr"a")",
      "'a'",
      "b'a'",
      "1",
      "1.0",
      "abc",
      R"("x"suffix)",
      R"("x"_)",
      R"("a)",
      R"(")",
      R"(""x)",
      R"("a"b")",
      R"("\")",
      R"( "a")",
      R"("a" )",
      "\"\xFF\"",
      "\"\xC0\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xE6\x97\"",
  };
  for (std::string_view text : cases) EXPECT_EQ(to_std(string_literal_value(text)), kNone) << text;
}

// Integer literals in every base, with separators and suffixes, up to the
// limit; anything the tokens do not show to be such a number is none.
TEST(IntegerLiteralValue, ValuesUpToTheLimit) {
  // This is 2^63 - 1, written in the table in both decimal and hex. The limit is inclusive: 9 with
  // limit 9 gives 9, and 10 gives nothing. Numbers too large for 64 bits must give no value
  // instead of a wrapped one. A float suffix rules out a decimal number, yet in `0x1f32` the same
  // letters are digits.
  constexpr unsigned long long kMax = 9223372036854775807ULL;
  struct Case {
    const char* text;
    unsigned long long limit;
    std::optional<unsigned long long> value;
  } cases[] = {
      {"0", kMax, 0},
      {"42", kMax, 42},
      {"0x2A", kMax, 42},
      {"0x2a", kMax, 42},
      {"0o52", kMax, 42},
      {"0b10_1010", kMax, 42},
      {"1_000_000", kMax, 1000000},
      {"0___1", kMax, 1},
      {"42u8", kMax, 42},
      {"42_i128", kMax, 42},
      {"0xffusize", kMax, 255},
      {"0x1f32", kMax, 0x1f32},  // hexadecimal digits, not a suffix
      {"9223372036854775807", kMax, kMax},
      {"0x7fff_ffff_ffff_ffff", kMax, kMax},
      {"9223372036854775808", kMax, std::nullopt},
      {"9223372036854775808", kMax + 1, kMax + 1},
      {"18446744073709551615", kMax, std::nullopt},
      {"340282366920938463463374607431768211455", kMax, std::nullopt},
      {"10", 9, std::nullopt},
      {"9", 9, 9},
      {"7", 0, std::nullopt},
      {"1.0", kMax, std::nullopt},
      {"1e3", kMax, std::nullopt},
      {"1f32", kMax, std::nullopt},
      {"1u7", kMax, std::nullopt},
      {"0b102", kMax, std::nullopt},
      {"0o8", kMax, std::nullopt},
      {"0x", kMax, std::nullopt},
      {"0x_", kMax, std::nullopt},
      {"0b", kMax, std::nullopt},
      {"'a'", kMax, std::nullopt},
      {"b'a'", kMax, std::nullopt},
      {"\"1\"", kMax, std::nullopt},
      {"", kMax, std::nullopt},
  };
  for (const Case& c : cases) {
    const Maybe<unsigned long long> v = integer_literal_value(c.text, c.limit);
    // The limit is printed as well, since 9223372036854775808 occurs with two limits and has a
    // value under just one of them.
    EXPECT_EQ(v ? std::optional<unsigned long long>(*v) : std::nullopt, c.value) << c.text << " " << c.limit;
  }
}

TEST(QuoteString, Rendering) {
  // Control characters are escaped, while `'` and printable text beyond ASCII stay as they are.
  // The literal with the stray byte is split because a hex escape would take the following `b` as
  // another digit.
  const std::pair<std::string, std::string_view> cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {bytes("\n\r\t\0"), R"("\n\r\t\0")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\u0085", R"("\u{85}")"},
      {"'é日😀", R"("'é日😀")"},
      {"a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},  // a stray byte stands as U+FFFD
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(quote_string(value), text) << value;
}

TEST(QuoteString, DocCommentEscapes) {
  // Unlike `quote_string`, this form escapes `'` too, along with combining marks, format
  // characters, unusual spaces and unassigned code points. That shows in the literal text that
  // `lex_file` makes from doc comments.
  const std::pair<std::string, std::string_view> cases[] = {
      {"plain text", R"("plain text")"},
      {bytes("'\"\\\n\r\t\0"), R"("\'\"\\\n\r\t\0")"},
      {"\x07\x7f\u0085", R"("\u{7}\u{7f}\u{85}")"},
      // composed stays, a combining mark is escaped even after a letter
      {"\u00E9", "\"\u00E9\""},
      {"e\u0301", R"("e\u{301}")"},
      {"\u0488\uFE0F", R"("\u{488}\u{fe0f}")"},  // Me; a variation selector
      // Cf
      {"\u200B\u200D\uFEFF\u00AD", R"("\u{200b}\u{200d}\u{feff}\u{ad}")"},
      {"\U000E0001", R"("\u{e0001}")"},
      // Zs other than the space, Zl, Zp
      {" \u00A0\u3000\u2028\u2029", R"(" \u{a0}\u{3000}\u{2028}\u{2029}")"},
      // Co; Cn, unassigned and noncharacters
      {"\uE000\U00100000", R"("\u{e000}\u{100000}")"},
      {"\u0378\uFFFF\U0010FFFF", R"("\u{378}\u{ffff}\u{10ffff}")"},
      // printable beyond ASCII stays as is
      {"\u65E5\u672C \U0001F600 \u00FF\u2014\uFFFD", "\"\u65E5\u672C \U0001F600 \u00FF\u2014\uFFFD\""},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(quote_doc_comment(value), text) << value;
    // However much is escaped, decoding must return the original, or the documentation would
    // change on its way through.
    EXPECT_EQ(to_std(string_literal_value(text)), value) << text;
  }
}

TEST(QuoteString, RoundTrips) {
  std::string every_ascii;
  // An `int` counter is needed: a signed `char` cannot reach 0x80, so the loop would not end.
  for (int c = 0; c < 0x80; ++c) every_ascii += static_cast<char>(c);
  const std::string values[] = {
      every_ascii, "\r\n", "\\\n  x", "\"#", "\u0085\u00A0\u2028é日😀\U0010FFFF", "\\u{41}",
  };
  for (const std::string& v : values) {
    EXPECT_EQ(to_std(string_literal_value(quote_string(v))), v) << quote_string(v);
  }
}

}  // namespace
}  // namespace zel
