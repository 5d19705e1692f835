// Lexer: token dumps of snippets, errors with their offsets, positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/source_file.h"
#include "support/std_types.h"

namespace zel {
namespace {

// One word per entry: `I:name`, `R:name` (raw), `P:cJ` / `P:cA`, `L:text`,
// and the delimiters themselves. Also checks that every Open and Close
// point at each other.
std::string dump(const Buffer& buf) {
  std::string out;
  for (size_t i = 0; i < buf.size(); ++i) {
    const Entry& e = buf.at(i);
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case Entry::Kind::Ident:
        out += e.is_raw() ? "R:" : "I:";
        out += view(buf.text(i));
        break;
      case Entry::Kind::Punct:
        out += "P:";
        out += view(buf.text(i));
        // The suffix records spacing. `a::b` dumps as `P::J P::A`: the first colon touches another
        // punctuation character, the second is followed by an identifier.
        out += e.is_joint() ? 'J' : 'A';
        break;
      case Entry::Kind::Literal:
        out += "L:";
        out += view(buf.text(i));
        break;
      case Entry::Kind::Open:
      case Entry::Kind::Close: {
        const bool open = e.kind == Entry::Kind::Open;
        static constexpr char kOpen[] = "({[";
        static constexpr char kClose[] = ")}]";
        // The numeric value of the delimiter indexes both tables, so their order must follow the
        // enumerators: 0 for parentheses, 1 for braces, 2 for brackets. Reordering either string
        // would print the wrong character for a correct buffer.
        out += (open ? kOpen : kClose)[static_cast<size_t>(e.delimiter())];
        // The range check has to come first, since the later operands index the buffer with
        // `e.match`. The partner must point back at this entry, be of the other kind, and lie
        // after an Open or before a Close. For `()` entry 0 matches 1 and entry 1 matches 0. A
        // fault adds a marker instead of failing here, so table tests see a differing string and
        // the random test can search for it.
        if (e.match >= buf.size() || buf.at(e.match).match != i || buf.at(e.match).kind == e.kind ||
            (open ? e.match <= i : e.match >= i)) {
          out += "<bad match>";
        }
        break;
      }
    }
  }
  return out;
}

std::string lexed(std::string_view source) {
  const LexResult r = lex_file(source);
  if (!r.buffer) return "error: " + to_std(r.error) + " @" + std::to_string(r.error_offset);
  // Offsets are a parallel array: element i is the source position of entry i. A count that
  // differs would make every later lookup by entry index unreliable.
  EXPECT_EQ(r.offsets.size(), r.buffer->size()) << source;
  return dump(*r.buffer);
}

// A source snippet and its tokens in the notation of `dump`. Both are views, so the rows must be
// built from string literals or other text that outlives the check.
struct DumpCase {
  std::string_view source;
  std::string_view tokens;
};

// EXPECT rather than ASSERT lets the loop go on after a bad row, so one run lists all the failing
// snippets. The source is printed because the dump alone does not show spacing or comments.
void check_dumps(const std::vector<DumpCase>& cases) {
  for (const DumpCase& c : cases) EXPECT_EQ(lexed(c.source), c.tokens) << "source: " << c.source;
}

// A character is joint when another punctuation character follows with nothing between, or when it
// is the `'` of a lifetime. A delimiter does not count, so the `#` of `#[` stays alone, while in
// `#![` it is joint with `!`. Whitespace and comments break the link. So does a doc comment:
// `x;/// d` leaves `;` alone although the next entry is the generated `#`.
TEST(Lexer, PunctuationSpacing) {
  check_dumps({
      {"a::b", "I:a P::J P::A I:b"},
      {"fn f() -> u8", "I:fn I:f ( ) P:-J P:>A I:u8"},
      {"x => y", "I:x P:=J P:>A I:y"},
      {"a && b || !c", "I:a P:&J P:&A I:b P:|J P:|A P:!A I:c"},
      {"#[derive(X)]", "P:#A [ I:derive ( I:X ) ]"},
      {"#![no_std]", "P:#J P:!A [ I:no_std ]"},
      {"x..=y", "I:x P:.J P:.J P:=A I:y"},
      {"&'a T", "P:&A P:'J I:a I:T"},
      {"<T as Tr>::f", "P:<A I:T I:as I:Tr P:>J P::J P::A I:f"},
      {"$x ~ @ % ^ ?;,", "P:$A I:x P:~A P:@A P:%A P:^A P:?J P:;J P:,A"},
      {"a+-b", "I:a P:+J P:-A I:b"},
      // a comment between two punctuation characters separates them
      {"+// c\n+", "P:+A P:+A"},
      {"+/* c */+", "P:+A P:+A"},
      {"a */ b", "I:a P:*J P:/A I:b"},
      {"x;/// d", "I:x P:;A P:#A [ I:doc P:=A L:\" d\" ]"},
  });
}

// The entry text of a raw identifier leaves out `r#`, and the raw flag carries that fact instead,
// so `r#type` dumps as `R:type`. The letters that can prefix a string are ordinary identifiers
// when no quote or `#` follows. An empty source succeeds with zero entries, which is why its
// expected dump is empty and not an error.
TEST(Lexer, IdentifiersAndGroups) {
  check_dumps({
      {"", ""},
      {"  \t\r\n ", ""},
      {"struct S { x: u8 }", "I:struct I:S { I:x P::A I:u8 }"},
      {"_ _x x1 café 日本", "I:_ I:_x I:x1 I:café I:日本"},
      {"r#type r#async r#foo", "R:type R:async R:foo"},
      {"r b c br cr", "I:r I:b I:c I:br I:cr"},
      {"self.0", "I:self P:.A L:0"},
      {"((([{}])))", "( ( ( [ { } ] ) ) )"},
      // non-ASCII whitespace the language accepts
      {"a\u0085b\u200Ec\u2028d", "I:a I:b I:c I:d"},
  });
}

// A lifetime becomes two entries, a joint `'` and an identifier, and a character literal becomes
// one. The closing quote decides between them: `'a` is a lifetime, `'a'` a literal. `'ab'` is one
// literal as well, even though it holds two characters, and an unknown escape passes too, because
// the content is not judged at this stage.
TEST(Lexer, LifetimesAndCharacters) {
  check_dumps({
      {"'a", "P:'J I:a"},
      {"'static 'é", "P:'J I:static P:'J I:é"},
      {"'_", "P:'J I:_"},
      {"'r#x", "P:'J R:x"},
      {"'a' 'ab'", "L:'a' L:'ab'"},
      {"'\\n' '\\'' '\\\\' '\"'", "L:'\\n' L:'\\'' L:'\\\\' L:'\"'"},
      {"'\\u{1F600}' '😀' '/'", "L:'\\u{1F600}' L:'😀' L:'/'"},
      {"fn f<'a>(x: &'a u8)", "I:fn I:f P:<A P:'J I:a P:>A ( I:x P::A P:&A P:'J I:a I:u8 )"},
      {"b'a' b'\\x7f' b'\\''", "L:b'a' L:b'\\x7f' L:b'\\''"},
      {"'a'suffix", "L:'a'suffix"},
      // invalid escapes are the parser's business
      {"'\\q'", "L:'\\q'"},
  });
}

// A literal keeps its source text whole: prefix, hashes, quotes, escapes and suffix. In a raw
// string the backslash escapes nothing, so `r"raw\"` ends at the quote after it. A quote closes a
// raw string when as many `#` follow as opened it: in `r##"x"#y"##` the quote before `#y` has one
// and does not.
TEST(Lexer, StringLiterals) {
  check_dumps({
      {R"("" "a b" "q\"q" "b\\")", R"(L:"" L:"a b" L:"q\"q" L:"b\\")"},
      {"\"line\nbreak\"", "L:\"line\nbreak\""},
      {R"("x"suffix "y"_z)", R"(L:"x"suffix L:"y"_z)"},
      {R"(r"raw\" r#"a "quoted" b"# r##"x"#y"##)", R"(L:r"raw\" L:r#"a "quoted" b"# L:r##"x"#y"##)"},
      {R"(b"bytes" br"raw" br#"r"#)", R"(L:b"bytes" L:br"raw" L:br#"r"#)"},
      {R"(c"cstr" cr"raw" cr#"r"#)", R"(L:c"cstr" L:cr"raw" L:cr#"r"#)"},
      {R"("\q")", R"(L:"\q")"},
      {R"(x("a",))", R"(I:x ( L:"a" P:,A ))"},
  });
}

// What follows the dot decides whether it belongs to the number. Another dot or the start of an
// identifier leaves it out, so `1..2` is a range, `1.foo()` a method call and `1._x` a field
// access. Otherwise it is taken, as in `1.` and `1. + x`. A minus sign is punctuation of its own.
// `x.0.1` yields the single literal `0.1`, so code reading tuple fields has to split it.
TEST(Lexer, NumberLiterals) {
  check_dumps({
      {"0 7 1_000u64 1i128", "L:0 L:7 L:1_000u64 L:1i128"},
      {"0x1F 0xffu8 0o17 0b1010 0b_1", "L:0x1F L:0xffu8 L:0o17 L:0b1010 L:0b_1"},
      {"1.0 1e10 1.5e-3f32 2E+4 1f32", "L:1.0 L:1e10 L:1.5e-3f32 L:2E+4 L:1f32"},
      {"1.", "L:1."},
      {"1. + x", "L:1. P:+A I:x"},
      {"1..2", "L:1 P:.J P:.A L:2"},
      {"1.foo()", "L:1 P:.A I:foo ( )"},
      {"1._x", "L:1 P:.A I:_x"},
      {"x.0.1", "I:x P:.A L:0.1"},
      {"1.0.max", "L:1.0 P:.A I:max"},
      {"-1", "P:-A L:1"},
  });
}

TEST(Lexer, Comments) {
  check_dumps({
      {"a // c\nb", "I:a I:b"},
      {"a /* c */ b", "I:a I:b"},
      {"a /* x /* nested */ still */ b", "I:a I:b"},
      {"/**/ /***/ //// x\n /*** x */", ""},
      {"/* \" ' */ a", "I:a"},
      {"a // no newline at end", "I:a"},
  });
}

// A doc comment expands to the six entries of `#[doc = "..."]`, and an inner one adds `!` for
// seven. The text is kept from right after the marker, leading space included. CRLF inside a block
// becomes a line feed, and the CR that ends a `///` line is dropped. The value is then quoted
// again, so quotes, backslashes, tabs and unprintable characters show up as escapes in the
// literal.
TEST(Lexer, DocComments) {
  check_dumps({
      {"/// Outer\nstruct S;", "P:#A [ I:doc P:=A L:\" Outer\" ] I:struct I:S P:;A"},
      {"//! Inner", "P:#A P:!A [ I:doc P:=A L:\" Inner\" ]"},
      {"/** block */", "P:#A [ I:doc P:=A L:\" block \" ]"},
      {"/*! inner block */", "P:#A P:!A [ I:doc P:=A L:\" inner block \" ]"},
      {"/*!*/", "P:#A P:!A [ I:doc P:=A L:\"\" ]"},
      {"///", "P:#A [ I:doc P:=A L:\"\" ]"},
      {R"(/// Doc "x" \ y)", R"(P:#A [ I:doc P:=A L:" Doc \"x\" \\ y" ])"},
      {"/// tab\there\r\n", "P:#A [ I:doc P:=A L:\" tab\\there\" ]"},
      {"/** a\r\n  b /* c */ */", "P:#A [ I:doc P:=A L:\" a\\n  b /* c */ \" ]"},
      {"/**\u0001*/", "P:#A [ I:doc P:=A L:\"\\u{1}\" ]"},
      {"/// 'a' e\u0301\u200B\uFEFF\u00A0\u65E5\x07",
       R"(P:#A [ I:doc P:=A L:" \'a\' e\u{301}\u{200b}\u{feff}\u{a0})"
       "\u65E5"
       R"(\u{7}" ])"},
  });
}

// The byte order mark goes first, then a `#!` line, so both may be present. The line is kept when
// the next token after `#!` is `[`, because it then opens an inner attribute. Whitespace and plain
// comments are passed over in that search, but a doc comment is not. So in `#! /// doc` the whole
// first line is dropped, and the `[a]` after it remains.
TEST(Lexer, FilePrelude) {
  check_dumps({
      {"\xEF\xBB\xBF"
       "fn",
       "I:fn"},
      {"#!/usr/bin/env run\nfn", "I:fn"},
      {"\xEF\xBB\xBF#!/bin/x\nfn", "I:fn"},
      {"#![allow(x)]", "P:#J P:!A [ I:allow ( I:x ) ]"},
      {"#! // comment\n /* c */ [a]", "P:#J P:!A [ I:a ]"},
      {"#! /// doc\n[a]", "[ I:a ]"},
      // only at the very start
      {"x\n#!y", "I:x P:#J P:!A I:y"},
  });
}

// The plug-in's lexer reads templates, not files: no prelude is skipped, and
// a doc comment's literal is the plain quoting of the same value.
TEST(Lexer, TemplatesAreNoFiles) {
  // Each row gives one source two expected dumps, so a change that makes the two entry points
  // behave alike fails here.
  const struct Case {
    std::string_view source;
    std::string_view as_template;
    std::string_view as_file;
  } cases[] = {
      {"/// 'a'\u00A0", "P:#A [ I:doc P:=A L:\" 'a'\u00A0\" ]", R"(P:#A [ I:doc P:=A L:" \'a\'\u{a0}" ])"},
      {"#!/bin/x\nfn", "P:#J P:!J P:/A I:bin P:/A I:x I:fn", "I:fn"},
      {"\xEF\xBB\xBF"
       "fn",
       "error: unknown start of token: \\u{feff} @0", "I:fn"},
  };
  for (const Case& c : cases) {
    // `lexed` goes through `lex_file`, so the template side has to call `lex` itself and repeat
    // the same rendering of errors.
    const LexResult r = lex(c.source);
    EXPECT_EQ(
        r.buffer ? dump(*r.buffer) : "error: " + to_std(r.error) + " @" + std::to_string(r.error_offset),
        c.as_template)
        << c.source;
    EXPECT_EQ(lexed(c.source), c.as_file) << c.source;
  }
}

TEST(Lexer, Offsets) {
  const std::string_view src = "a(\"s\" 'b /// d\n)";
  const LexResult r = lex_file(src);
  ASSERT_TRUE(r.buffer) << r.error;
  // One source position per entry. `a`, `(` and `"s"` start at 0, 1 and 2, and the lifetime gives
  // 6 for `'` and 7 for `b`. The doc comment starts at 9, and all six entries made from it share
  // that offset. The closing parenthesis is byte 15, after the newline at 14.
  const std::vector<uint32_t> expected = {0, 1, 2, 6, 7, 9, 9, 9, 9, 9, 9, 15};
  EXPECT_EQ(to_std(r.offsets), expected);
  EXPECT_EQ(lexed("r#x 'r#y"), "R:x P:'J R:y");
  // The offset of a raw identifier is that of its `r`, after two spaces here, and not that of the
  // name behind `r#`.
  const LexResult raw = lex_file("  r#x");
  ASSERT_TRUE(raw.buffer);
  EXPECT_EQ(to_std(raw.offsets), std::vector<uint32_t>{2});
}

// An empty message marks a source that must lex, and the offset is then ignored. Otherwise message
// and byte offset must both match exactly.
struct ErrorCase {
  std::string_view source;
  std::string_view message;
  uint32_t offset;
};

// Offsets follow a pattern worth keeping. Something unterminated is reported where it began, and a
// wrong closer at the closer itself: in `{ ( [ ] }` that is byte 8. A bad digit is reported at the
// digit, so `0b102` gives 4, but a number that is wrong as a whole at its start. The row with a
// NUL passes its length, because a view made from the bare literal would stop before it.
TEST(Lexer, Errors) {
  const ErrorCase cases[] = {
      {"x \"abc", "unterminated double quote string", 2},
      {"b\"abc\\\"", "unterminated double quote byte string", 0},
      {"c\"abc", "unterminated c string", 0},
      {"r#\"abc\"", "unterminated raw string", 0},
      {"r#\"abc\"#", "", 0},  // terminated: lexes
      {"r##x", "found invalid character; only `#` is allowed in raw string delimitation", 3},
      {"'a", "", 0},  // a lifetime
      {"'\\n", "unterminated character literal", 0},
      {"' '", "", 0},
      {"'/", "unterminated character literal", 0},
      {"b'a", "unterminated byte constant", 0},
      {"'''", "character constant must be escaped: `'`", 1},
      {"''", "empty character literal", 0},
      {"'1a", "lifetimes cannot start with a number", 0},
      {"a /* b /* c */", "unterminated block comment", 2},
      {"(", "unclosed delimiter", 0},
      {"{ ( [ ] }", "mismatched closing delimiter: `}`", 8},
      {"x )", "unexpected closing delimiter: `)`", 2},
      {"a ]", "unexpected closing delimiter: `]`", 2},
      {"{ ( }", "mismatched closing delimiter: `}`", 4},
      {"{ ()", "unclosed delimiter", 0},
      {"a \\ b", "unknown start of token: \\", 2},
      {"a ` b", "unknown start of token: `", 2},
      {"x \u00A0", "unknown start of token: \\u{a0}", 2},
      {"x 😀", "unknown start of token: \\u{1f600}", 2},
      {"\x01", "unknown start of token: \\u{1}", 0},
      {std::string_view("a \0", 3), "unknown start of token: \\u{0}", 2},
      {"x \xFF y", "invalid utf-8 in source", 2},
      {"\"\xC0\x80\"", "invalid utf-8 in source", 1},     // overlong NUL
      {"// \xED\xA0\x80", "invalid utf-8 in source", 3},  // surrogate
      {"\"\xE6\x97\"", "invalid utf-8 in source", 1},     // truncated
      {"0x", "no valid digits found for number", 0},
      {"0b_u8", "no valid digits found for number", 0},
      {"1e", "expected at least one digit in exponent", 0},
      {"1.5e+x", "expected at least one digit in exponent", 0},
      {"0b102", "invalid digit for a base 2 literal", 4},
      {"0o78", "invalid digit for a base 8 literal", 3},
      {"0x1.5", "hexadecimal float literal is not supported", 0},
      {"0b1e3", "binary float literal is not supported", 0},
      {"r#crate", "`crate` cannot be a raw identifier", 0},
      {"r#_", "`_` cannot be a raw identifier", 0},
      {"r#Self", "`Self` cannot be a raw identifier", 0},
      {"/** a\rb */", "bare cr not allowed in doc comment", 5},
  };
  for (const ErrorCase& c : cases) {
    const LexResult r = lex_file(c.source);
    // Rows without a message are near misses, such as a lifetime beside an unterminated character.
    // They leave the loop early because the error fields mean nothing on success.
    if (c.message.empty()) {
      EXPECT_TRUE(r.buffer) << c.source << ": " << r.error;
      continue;
    }
    EXPECT_FALSE(r.buffer) << c.source;
    EXPECT_EQ(r.error, c.message) << c.source;
    EXPECT_EQ(r.error_offset, c.offset) << c.source;
  }
  // 256 hashes is one past the limit and 255 the last count allowed. Testing both sides catches a
  // comparison that is off by one, or a counter of eight bits that wraps to 0.
  const std::string many_hashes = "r" + std::string(256, '#') + "\"x\"" + std::string(256, '#');
  EXPECT_EQ(to_std(lex_file(many_hashes).error),
            "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  const std::string max_hashes = "r" + std::string(255, '#') + "\"x\"" + std::string(255, '#');
  EXPECT_TRUE(lex_file(max_hashes).buffer);
}

TEST(Lexer, DeepNesting) {
  // Deep enough that a lexer using a stack frame for each open group or comment would risk running
  // out of stack.
  constexpr size_t kDepth = 100000;
  const std::string parens = std::string(kDepth, '(') + std::string(kDepth, ')');
  const LexResult r = lex_file(parens);
  ASSERT_TRUE(r.buffer) << r.error;
  ASSERT_EQ(r.buffer->size(), 2 * kDepth);
  // The outermost pair spans the whole buffer, 0 with 199999, and the innermost pair is adjacent,
  // 99999 with 100000.
  EXPECT_EQ(r.buffer->at(0).match, 2 * kDepth - 1);
  EXPECT_EQ(r.buffer->at(kDepth - 1).match, kDepth);
  EXPECT_EQ(r.offsets.back(), 2 * kDepth - 1);

  const LexResult unclosed = lex_file(std::string(kDepth, '['));
  EXPECT_EQ(to_std(unclosed.error), "unclosed delimiter");
  // With nothing closed, the innermost opener is the one reported: the last bracket, at 99999.
  EXPECT_EQ(unclosed.error_offset, kDepth - 1);

  std::string comments;
  for (size_t i = 0; i < kDepth; ++i) comments += "/*";
  for (size_t i = 0; i < kDepth; ++i) comments += "*/";
  EXPECT_EQ(lexed(comments + "x"), "I:x");
  EXPECT_EQ(to_std(lex_file(comments.substr(0, comments.size() - 2)).error), "unterminated block comment");
}

// Arbitrary bytes, biased towards the characters that steer the lexer, must
// lex or fail cleanly; a success must account for every entry.
TEST(Lexer, ArbitraryInputIsSafe) {
  static const std::string_view kPieces[] = {
      "\"",
      "'",
      "#",
      "r",
      "b",
      "c",
      "/",
      "\\",
      "*",
      "!",
      "\n",
      "\r",
      "(",
      ")",
      "{",
      "}",
      "[",
      "]",
      "0",
      "x",
      "1",
      "e",
      ".",
      "_",
      "u",
      "=",
      "<",
      " ",
      "a",
      "\xC3\xA9",
      "\xE6\x97\xA5",
      "\xE6\x97",
      "\xFF",
      "\x80",
      "-",
      "+",
      "\xEF\xBB\xBF",
  };
  // The seed is fixed and the standard defines the output of `mt19937`, so each run sees the same
  // inputs and a failure can be repeated. The remainder is used instead of a distribution, whose
  // results may differ between standard libraries.
  std::mt19937 rng(12345);
  for (int round = 0; round < 5000; ++round) {
    std::string src;
    // Between 0 and 39 pieces, so the empty source takes part as well.
    const size_t len = rng() % 40;
    for (size_t i = 0; i < len; ++i) src += kPieces[rng() % std::size(kPieces)];
    for (const LexResult& r : {lex(src), lex_file(src)}) {
      if (r.buffer) {
        EXPECT_EQ(r.offsets.size(), r.buffer->size());
        // An entry starts at an actual byte, so its offset lies strictly below the size. An error
        // may be placed at the very end of the input, which is why the check further down allows
        // equality.
        for (uint32_t off : r.offsets) EXPECT_LT(off, src.size());
        EXPECT_EQ(dump(*r.buffer).find("<bad match>"), std::string::npos) << src;
      } else {
        EXPECT_NE(r.error.size(), 0u);
        EXPECT_LE(r.error_offset, src.size());
      }
    }
  }
}

TEST(Lexer, LineColumn) {
  const std::string_view src = "ab\ncé日x\n\nz";
  struct Case {
    uint32_t offset, line, column;
  };
  // Lines and columns count from 1 and offsets are bytes. `c` is at 3, `é` fills 4 and 5, and `日`
  // fills 6 to 8, so `x` at byte 9 is column 4. Byte 11 is the newline of the empty third line.
  // Offset 99 is clamped to the size, 13, which is the column after `z`.
  const Case cases[] = {
      {0, 1, 1}, {1, 1, 2},  {2, 1, 3},               // `\n` itself ends line 1
      {3, 2, 1}, {4, 2, 2},  {6, 2, 3},               // `é` is two bytes, one column
      {9, 2, 4}, {11, 3, 1}, {12, 4, 1}, {99, 4, 2},  // past the end: clamped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_column(src, c.offset), std::make_pair(c.line, c.column)) << c.offset;
  }
  // The byte order mark takes three bytes and no column: `a` is at byte 3 and `b`, at byte 4, is
  // in column 2.
  EXPECT_EQ(line_column("\xEF\xBB\xBF"
                        "ab",
                        4),
            std::make_pair(1u, 2u));
}

}  // namespace
}  // namespace zel
