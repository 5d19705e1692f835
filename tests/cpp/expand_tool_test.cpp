// zel-expand's pieces: finding definitions, cutting out a derive's input,
// laying out and dumping tokens, the command line, and whole runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support.h"
#include "support/derives.h"
#include "support/print.h"
#include "tokens/buffer.h"
#include "zel-expand/app.h"
#include "zel-expand/format.h"
#include "zel-expand/input.h"
#include "zel-expand/rustfmt.h"
#include "zel-expand/scan.h"
#include "zel-expand/sources.h"

namespace zel::expand_tool {
namespace {

using test::lex_ok;

// "Name:derive,derive" for each definition found, in order.
std::vector<std::string> found(std::string_view source) {
  // Each result holds token indexes into `b` rather than text, so `b` has to stay alive for the
  // whole loop. A definition without a name shows as "?".
  Buffer b = lex_ok(source);
  std::vector<std::string> out;
  for (const FoundDefinition& d : find_definitions(b)) {
    std::string s = d.name ? to_std(b.text(*d.name)) : "?";
    // The separator is declared outside both loops, so derives from several attributes join into
    // one list: `#[derive(A)] #[derive(B)] struct S;` gives "S:A,B". A definition without any
    // derive gives just its name.
    std::string sep = ":";
    for (const OuterAttribute& a : d.attrs) {
      for (const DerivePath& p : a.derives) {
        s += sep + p.name;
        sep = ",";
      }
    }
    out.push_back(s);
  }
  return out;
}

using Names = std::vector<std::string>;

// A to G sit at the top level, in nested modules, in function, impl and trait bodies and in a
// const initializer, and are found. The derives inside `macro_rules!`, `mac!` and `vec!` must
// yield nothing, because a macro's tokens are not items until it is expanded.
TEST(ExpandScan, WalksIntoItemsButNotIntoMacros) {
  EXPECT_EQ(found("#[derive(Zero)] struct A(u8);\n"
                  "mod m { #[derive(One)] pub struct B(u8); mod n { #[derive(Zel)] enum C { X } } }\n"
                  "fn f() { let x = 1; if !x { #[derive(Zero)] struct D(u8); } }\n"
                  "impl T { fn g(&self) { #[derive(Zero)] struct E(u8); } }\n"
                  "trait Tr { fn h() { #[derive(Zero)] struct F(u8); } }\n"
                  "const K: u8 = { #[derive(Zero)] struct G(u8); 1 };\n"
                  "macro_rules! mac { ($t:ident) => { #[derive(Zero)] struct $t(u8); } }\n"
                  "mac! { #[derive(Zero)] struct H(u8); }\n"
                  "vec![#[derive(Zero)] struct I(u8);];\n"),
            (Names{"A:Zero", "B:One", "C:Zel", "D:Zero", "E:Zero", "F:Zero", "G:Zero"}));
}

// A derive counts only as a plain `derive` attribute with a parenthesised list, on a struct, enum
// or union. The scan does not filter by derive name, which is why `NoneOfOurs:Debug` is expected.
// Choosing the derives to expand happens later.
TEST(ExpandScan, OnlyTypeDefinitionsWithARealDerive) {
  EXPECT_EQ(found("#[derive(Zero)] fn f() {}\n"
                  "#[derive(Zero)] impl X {}\n"
                  "#[derive(Zero)] union;\n"  // `union` is a keyword only before a name
                  "#[cfg_attr(all(), derive(Zero))] struct NotSeen(u8);\n"
                  "#[derive] struct NoList(u8);\n"
                  "#[derive = \"Zero\"] struct NameValue(u8);\n"
                  "#[other::derive(Zero)] struct OtherPath(u8);\n"
                  "#[derive(Zero)] pub(crate) union U { a: u8 }\n"
                  "#[derive(Zero)] pub(in crate::m) enum E { A }\n"
                  "#[derive(Debug)] struct NoneOfOurs;\n"),
            (Names{"U:Zero", "E:Zero", "NoneOfOurs:Debug"}));
}

// Checks two parts of a `DerivePath`: `name`, the last segment without `r#`, and `first`, the
// index of the token where the path starts. The empty place between two commas is passed over
// without losing `Float` after it.
TEST(ExpandScan, DerivePathsAndTheirPositions) {
  Buffer b = lex_ok(
      "#[derive(Clone, zel_derive::Zero, ::zel_derive::One, r#Zel, Self::X<u8>, , Float)]\n"
      "struct S(u8);");
  const std::vector<FoundDefinition> defs = find_definitions(b);
  // These two checks abort the test on failure, since the code below indexes element 0 of both
  // vectors.
  ASSERT_EQ(defs.size(), 1u);
  ASSERT_EQ(defs[0].attrs.size(), 1u);
  const std::vector<DerivePath>& paths = defs[0].attrs[0].derives;
  std::vector<std::string> names;
  for (const DerivePath& p : paths) names.push_back(p.name);
  // A malformed path is left out; the others keep their last segment.
  EXPECT_EQ(names, (Names{"Clone", "Zero", "One", "Zel", "Float"}));
  EXPECT_EQ(to_std(b.text(paths[1].first)), "zel_derive");
  // A path with a leading `::` starts at its first colon. The text is ":" and not "::" because
  // each punctuation character is a token of its own.
  EXPECT_EQ(to_std(b.text(paths[2].first)), ":");
  // The name was compared as "Zel", yet the token behind it is still the raw identifier `r#Zel`.
  EXPECT_TRUE(b.at(paths[3].first).is_raw());
}

// The canonical printing of lexed Rust text.
std::string printed(std::string_view source) {
  // Expected strings pass through the same lexer and printer as the results, so a comparison
  // depends on tokens and not on how a test spaces its source. Doc comments become `#[doc =
  // "..."]` on both sides.
  Buffer b = lex_ok(source);
  return print(b, Range{0, static_cast<uint32_t>(b.size())});
}

// The printed tokens of each definition found.
std::vector<std::string> ranges(std::string_view source) {
  Buffer b = lex_ok(source);
  std::vector<std::string> out;
  // `begin` and `end` form a half-open token range, like the `Range{0, size}` used for a whole
  // buffer, so `end` lies one past the definition's last token.
  for (const FoundDefinition& d : find_definitions(b)) out.push_back(print(b, Range{d.begin, d.end}));
  return out;
}

// The range starts at the first outer attribute, so `#![allow(x)]` stays out. It must not stop
// early at the braces of a const default `{ 3 }` or of an argument `<{ 1 }>`, nor take the `>` of
// `->` for the end of the generics. The two `>` of `Vec<Vec<u8>>` each close one level.
TEST(ExpandScan, DefinitionsEndWhereTheyEnd) {
  EXPECT_EQ(
      ranges("#![allow(x)]\n/// Doc.\n#[derive(Zero)] #[repr(C)]\n"
             "struct A<const N: usize = { 3 }>(u8) where [u8; N]: Sized; fn after() {}"),
      (Names{printed("#[doc = \" Doc.\"] #[derive(Zero)] #[repr(C)] struct A<const N: usize = { 3 }>(u8) "
                     "where [u8; N]: Sized;")}));
  EXPECT_EQ(ranges("#[derive(Zero)] struct B<T> where T: Tr<{ 1 }> { x: T } struct After;"),
            (Names{printed("#[derive(Zero)] struct B<T> where T: Tr<{ 1 }> { x: T }")}));
  EXPECT_EQ(ranges("#[derive(Zero)] struct F<F: Fn() -> u8>(F); const X: u8 = 1;"),
            (Names{printed("#[derive(Zero)] struct F<F: Fn() -> u8>(F);")}));
  EXPECT_EQ(ranges("#[derive(Zero)] enum E<T = Vec<Vec<u8>>> { A(T) } struct After;"),
            (Names{printed("#[derive(Zero)] enum E<T = Vec<Vec<u8>>> { A(T) }")}));
  // Missing its end, a definition runs to the end of its scope.
  EXPECT_EQ(ranges("mod m { #[derive(Zero)] struct S(u8) } struct After;"),
            (Names{printed("#[derive(Zero)] struct S(u8)")}));
}

// The order follows where definitions start. `Outer` comes before `InDiscriminant`, although the
// nested one is complete first, so an enclosing definition has to take its place in the list
// before its body is walked.
TEST(ExpandScan, NestedDefinitionsComeInSourceOrder) {
  EXPECT_EQ(found("mod a { #[derive(Zero)] struct Inner(u8); }\n"
                  "#[derive(One)] enum Outer { A = { #[derive(Zel)] struct InDiscriminant(u8); 1 } }\n"
                  "#[derive(Zero)] struct Last(u8);"),
            (Names{"Inner:Zero", "Outer:One", "InDiscriminant:Zel", "Last:Zero"}));
}

// With 200000 open braces, a scan or lexer that called itself once per level would be likely to
// overflow the call stack. The definition at the very bottom must still be found.
TEST(ExpandScan, DeepNestingNeedsNoStack) {
  const size_t depth = 200000;
  std::string s = "fn f() ";
  for (size_t i = 0; i < depth; ++i) s += "{";
  s += "#[derive(Zero)] struct Deep(u8);";
  for (size_t i = 0; i < depth; ++i) s += "}";
  EXPECT_EQ(found(s), (Names{"Deep:Zero"}));
}

// Expanding the derive attribute at index n removes that attribute and the derives before it,
// while later derives and other attributes remain. For index 2, `Clone` and `Zero, One` are gone,
// but `Debug`, the doc comment and `allow` stay.
TEST(ExpandInput, RemovesTheDerivesUsedUpAndMapsBack) {
  Buffer b =
      lex_ok("#[derive(Clone)]\n/// d\n#[derive(Zero, One)]\n#[derive(Debug)]\n#[allow(x)]\nstruct S(u8);");
  const std::vector<FoundDefinition> defs = find_definitions(b);
  ASSERT_EQ(defs.size(), 1u);
  const FoundDefinition& d = defs[0];
  // The doc comment counts as an attribute, so the indexes are 0 `Clone`, 1 doc, 2 `Zero, One`, 3
  // `Debug` and 4 `allow`. The cases below use only 0, 2 and 3, the ones that are derives.
  ASSERT_EQ(d.attrs.size(), 5u);
  struct Case {
    size_t attr;
    std::string expected;
  } cases[] = {
      {0, "#[doc = \" d\"] #[derive(Zero, One)] #[derive(Debug)] #[allow(x)] struct S(u8);"},
      {2, "#[doc = \" d\"] #[derive(Debug)] #[allow(x)] struct S(u8);"},
      {3, "#[doc = \" d\"] #[allow(x)] struct S(u8);"},
  };
  for (const Case& c : cases) {
    std::optional<DeriveInput> in = derive_input(b, d, c.attr);
    ASSERT_TRUE(in);
    EXPECT_EQ(print(in->buffer, Range{0, static_cast<uint32_t>(in->buffer.size())}), printed(c.expected));
    // `origin` runs parallel to the cut-out buffer: entry i is the index in `b` of the token that
    // became token i. A differing length would make the loop below compare wrong pairs or read
    // past the end.
    ASSERT_EQ(in->origin.size(), in->buffer.size());
    for (size_t i = 0; i < in->buffer.size(); ++i) {
      EXPECT_EQ(in->buffer.at(i).kind, b.at(in->origin[i]).kind);
      EXPECT_EQ(in->buffer.text(i), b.text(in->origin[i]));
    }
  }
  // Groups are matched anew inside the cut-out input.
  std::optional<DeriveInput> in = derive_input(b, d, 2);
  // Removing attributes shifts the tokens behind them, so `match` values copied from `b` would
  // point at the wrong places.
  ASSERT_TRUE(in);
  for (size_t i = 0; i < in->buffer.size(); ++i) {
    const Entry& e = in->buffer.at(i);
    if (e.kind == Entry::Kind::Open) {
      // An opening entry's `match` is the index of its closing entry and the other way round, so
      // following it twice must lead back to i.
      EXPECT_EQ(in->buffer.at(e.match).match, i);
    }
  }
}

std::string laid_out(std::string_view source) {
  Buffer b = lex_ok(source);
  // `pretty` is given the buffer next to the stream, because a stream's tokens can refer to input
  // tokens by index instead of holding their own text.
  return pretty(reemit(b, Range{0, static_cast<uint32_t>(b.size())}), b);
}

// A brace opens an indented block, but what belongs to its end stays on the closing line, as in `}
// else {` and `};`.
TEST(ExpandPretty, LinesAndIndentation) {
  EXPECT_EQ(laid_out("#[allow(x)] const _: () = { #[allow(y)] extern crate a as b; impl b::Zero for M { "
                     "fn zero() -> Self { M(<u8 as b::Zero>::zero()) } "
                     "fn f(&self) -> bool { if self.0 == 0 { true } else { false } } } };"),
            "#[allow(x)]\n"
            "const _: () = {\n"
            "    #[allow(y)]\n"
            "    extern crate a as b;\n"
            "    impl b::Zero for M {\n"
            "        fn zero() -> Self {\n"
            "            M(<u8 as b::Zero>::zero())\n"
            "        }\n"
            "        fn f(&self) -> bool {\n"
            "            if self.0 == 0 {\n"
            "                true\n"
            "            } else {\n"
            "                false\n"
            "            }\n"
            "        }\n"
            "    }\n"
            "};\n");
  // Empty braces stay together as `{}`, and a blank line separates top-level items. The functions
  // inside the impl above get no such line.
  EXPECT_EQ(laid_out("impl X for Y {} struct S;"), "impl X for Y {}\n\nstruct S;\n");
  // In a match, the comma ends an arm's line, while an arm with a block gets the block's own
  // lines.
  EXPECT_EQ(
      laid_out("fn f() { match *self { A => 1, B => { 2 } } }"),
      "fn f() {\n    match *self {\n        A => 1,\n        B => {\n            2\n        }\n    }\n}\n");
  // Braces inside parentheses stay on the line.
  EXPECT_EQ(laid_out("fn f() { g(match x { A => 1, B => 2 }).map(|x| x as u64) }"),
            "fn f() {\n    g(match x { A => 1, B => 2 }).map(|x| x as u64)\n}\n");
}

// Spaces depend on the neighbouring tokens: `-` is tight as a sign but spaced between operands,
// and `<` is tight in generics but spaced as a comparison. `r # x` keeps its spaces because `r#x`
// would read back as one raw identifier.
TEST(ExpandPretty, SpacingReadsLikeRust) {
  EXPECT_EQ(laid_out("fn g<T>(x: &mut T, y: *const u8) -> Option<&'a T> where T: ?Sized + Tr<u8> { "
                     "!x; -1; m!(a); *p; a - -b; & &x; a < -b; a << b; a <= b; || 3; a < b && c > d; "
                     "<T as X>::f(); return <T>::g; Vec::<Vec<u8>>::new(); x.0.1; 1 .max(2); r #x; }"),
            "fn g<T>(x: &mut T, y: *const u8) -> Option<&'a T> where T: ?Sized + Tr<u8> {\n"
            "    !x;\n    -1;\n    m!(a);\n    *p;\n    a - -b;\n    & &x;\n    a < -b;\n    a << b;\n"
            "    a <= b;\n    || 3;\n    a < b && c > d;\n    <T as X>::f();\n    return <T>::g;\n"
            "    Vec::<Vec<u8>>::new();\n    x.0.1;\n    1.max(2);\n    r # x;\n}\n");
}

// The tokens of a text: kind and text, spacing aside.
std::vector<std::string> token_texts(std::string_view source) {
  Buffer b = lex_ok(source);
  std::vector<std::string> out;
  for (size_t i = 0; i < b.size(); ++i) {
    // The kind is put in front as a number, so two tokens with the same text but different kinds
    // do not compare equal.
    out.push_back(std::to_string(static_cast<int>(b.at(i).kind)) + to_std(b.written(i)));
  }
  return out;
}

// Each source is laid out, lexed again and compared token by token with the original. The sources
// hold pairs that change meaning when they touch: `b "x"` printed without its space would turn two
// tokens into one byte string.
TEST(ExpandPretty, NeverMergesOrSplitsTokens) {
  const char* sources[] = {
      "fn f() { x.0 .1; y .0; 1 . max(); 1. .max(); a- -b; a - - b; & & x; * * p; ! ! b; a<-b; a < - b; }",
      "const _: () = { let x = 1.0f32 . abs(); let r = r #x; let b = b \"x\"; let c = c 'x'; };",
      "fn f() -> <T as Tr>::A { |a, b| a | b; |x: u8| -> u8 { x }; a | | b; x = | | 1; }",
      "impl<'a, T: 'a + ?Sized> Tr<'a> for &'a T where T: Fn(&'a u8) -> Vec<Vec<u8>> { fn f(&self) {} }",
      "struct S<const N: usize = { 1 < 2 }>([u8; N]); enum E { A = -1, B = 'b' as isize, C = b'c' as isize }",
      "fn f() { a >>= b; a <<= c; x ..= y; x .. y; ...; a::b::<c>::d; #[doc = \"x\"] #![inner] $x; @ ~ ? }",
  };
  for (const char* s : sources) {
    const std::string out = laid_out(s);
    EXPECT_EQ(token_texts(out), token_texts(s)) << s << "\n->\n" << out;
  }
}

// Indenting four spaces per level without a limit would make the output grow with the square of
// the depth. Three lines per level over 100000 levels would come to about 60 billion characters,
// against the 40 million allowed below.
TEST(ExpandPretty, DeepNestingStaysLinear) {
  const size_t depth = 100000;
  std::string s = "fn f() ";
  for (size_t i = 0; i < depth; ++i) s += "{ x; ";
  for (size_t i = 0; i < depth; ++i) s += "}";
  const std::string out = laid_out(s);
  // Linear: at most a capped indentation per line.
  EXPECT_LT(out.size(), 400 * depth);
  // The first 33 characters are exactly the four lines shown. They check that shallow levels still
  // get the full four spaces per level.
  EXPECT_EQ(out.substr(0, 33), "fn f() {\n    x;\n    {\n        x;\n");
}

// A stream built by hand has no input behind it, so an empty buffer is enough. `string` takes the
// plain value and the output carries the escapes, turning the line break into `\n`. A group with
// `Delimiter::None` prints only its content, here `x`.
TEST(ExpandPretty, TemplateTokensAndStrings) {
  Buffer none = lex_ok("");
  TokenStream ts;
  ts.ident("compile_error");
  ts.punct('!');
  ts.open(Delimiter::Brace);
  ts.string("a \"quoted\"\nline");
  ts.close();
  ts.open(Delimiter::None);
  ts.ident("x");
  ts.close();
  ts.punct(';');
  EXPECT_EQ(pretty(ts, none), "compile_error! {\n    \"a \\\"quoted\\\"\\nline\"\n}\n\nx;\n");
}

TEST(ExpandDump, OneLinePerTokenWithEscapes) {
  // The literal holds a real tab, a real line break, two backslashes and the characters 0x01 and
  // 0x7F. The dump escapes them, doubling each backslash, so that a token never spreads over two
  // lines. `'a` and `->` each lex as two tokens, the first marked joint.
  Buffer b = lex_ok("#[doc = \"x\"] r#type 'a -> \"tab\tnew\nline\\\\\x01\x7f\" { } [ ]");
  EXPECT_EQ(dump(b, Range{0, static_cast<uint32_t>(b.size())}),
            "punct # alone\nopen [\nident doc\npunct = alone\nliteral \"x\"\nclose ]\n"
            "ident r#type\npunct ' joint\nident a\npunct - joint\npunct > alone\n"
            "literal \"tab\\tnew\\nline\\\\\\\\\\u{1}\\u{7f}\"\nopen {\nclose }\nopen [\nclose ]\n");
  // Invisible groups come only from the compiler, but have a name too.
  Vec<Entry> entries(2);
  // For a group's entries, `flag` carries the delimiter.
  entries[0].kind = Entry::Kind::Open;
  entries[0].flag = static_cast<uint8_t>(Delimiter::None);
  entries[1].kind = Entry::Kind::Close;
  entries[1].flag = static_cast<uint8_t>(Delimiter::None);
  // A true result would mean that the entries were refused. The text is empty because invisible
  // delimiters have no characters.
  ASSERT_FALSE(Buffer::validate(entries, ""));
  Buffer g(std::move(entries), String());
  EXPECT_EQ(dump(g, Range{0, 2}), "open none\nclose none\n");
}

TEST(ExpandArguments, Forms) {
  using A = Arguments::Action;
  // No arguments at all is accepted and leaves the list of paths empty.
  EXPECT_EQ(parse_arguments({}).options.paths, Names{});
  EXPECT_EQ(parse_arguments({"--help"}).action, A::Help);
  EXPECT_EQ(parse_arguments({"x.rs", "-V"}).action, A::Version);
  // Options and paths may come in any order, and both spellings of `--derive` add to the same list
  // in the order given. A lone `-` is a path, not an option.
  Arguments a = parse_arguments({"--no-rustfmt", "f.rs", "--derive", "Zero", "src/", "--derive=One", "-"});
  ASSERT_EQ(a.action, A::Run);
  EXPECT_FALSE(a.options.rustfmt);
  EXPECT_EQ(a.options.derives, (Names{"Zero", "One"}));
  EXPECT_EQ(a.options.paths, (Names{"f.rs", "src/", "-"}));
  // After `--`, an argument starting with dashes is taken as a path.
  EXPECT_EQ(parse_arguments({"--", "--odd-name.rs", "-"}).options.paths, (Names{"--odd-name.rs", "-"}));
  // Any name goes with --dump-tokens, which serves any derive.
  EXPECT_EQ(parse_arguments({"--derive", "Record", "--dump-tokens"}).action, A::Run);

  std::string derives;
  // The list of names is built from `kDerives`, so the expected message follows the table when a
  // derive is added.
  for (Derive d : kDerives) derives += (derives.empty() ? "" : ", ") + std::string(derive_name(d));
  struct Bad {
    std::vector<std::string> args;
    std::string message;
  } bad[] = {
      {{"--derive"}, "`--derive` needs a derive name"},
      {{"--derive="}, "`--derive` needs a derive name"},
      {{"--derive", "Debug"}, "unknown derive `Debug`; the derives are " + derives},
      {{"--rustfmt"}, "unknown option `--rustfmt`"},
      {{"-", "a.rs", "-"}, "standard input (`-`) given more than once"},
  };
  for (const Bad& b : bad) {
    Arguments r = parse_arguments(b.args);
    EXPECT_EQ(r.action, A::Error);
    EXPECT_EQ(r.error, b.message);
  }
  // `rfind(text, 0)` can match only at position 0, so comparing the result with 0 asks whether the
  // string starts with `text`. Other tests here use the same form.
  EXPECT_EQ(version_line().rfind("zel-expand ", 0), 0u);
}

Outcome run_plain(std::string_view source, std::vector<std::string> derives = {}) {
  Options o;
  // With rustfmt off, the result does not depend on whether the tool is installed. An empty
  // `derives` selects nothing in particular, so every derive the tool knows is expanded.
  o.rustfmt = false;
  o.derives = std::move(derives);
  return expand_source(source, "f.rs", o);
}

TEST(ExpandRun, PositionsCountCharactersAndSkipTheByteOrderMark) {
  // `N` has two fields, so `Zero` is refused, and the error points at the derive's name. In the
  // first case `Zero` is the 18th character, though the 19th byte, because `é` takes two bytes in
  // UTF-8. In the second the byte order mark takes no column, which leaves 10.
  const char* kMessage = ": error: Zero for N: This trait can only be derived for newtypes\n";
  EXPECT_EQ(run_plain("/* é */ #[derive(Zero)] struct N { a: u8, b: u8 }").err,
            std::string("f.rs:1:18") + kMessage);
  EXPECT_EQ(run_plain("\xEF\xBB\xBF#[derive(Zero)] struct N { a: u8, b: u8 }").err,
            std::string("f.rs:1:10") + kMessage);
  // Past the first line, U+FEFF is an ordinary character (here in a string).
  EXPECT_EQ(run_plain("const S: &str = \"\n\xEF\xBB\xBF\"; #[derive(Zero)] struct N { a: u8, b: u8 }").err,
            std::string("f.rs:2:14") + kMessage);
  EXPECT_EQ(run_plain("\n\n  \"é unterminated").err, "f.rs:3:3: error: unterminated double quote string\n");
}

TEST(ExpandRun, StatusOutputAndSelection) {
  // A header names the item's own line, as rustc's item spans do: past the doc comment and attributes.
  Outcome ok = run_plain("/// Doc.\n#[derive(Zero, Debug)]\n#[derive(One)]\npub(crate) struct W(u8);");
  // `Debug` is not one of the tool's derives and is passed over without a message.
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out.find("// Zero for W (f.rs:4:1)\n#[allow("), 0u) << ok.out;
  EXPECT_NE(ok.out.find("\n// One for W (f.rs:4:1)\n"), std::string::npos) << ok.out;

  Outcome only = run_plain("#[derive(Zero, One)] struct W(u8);", {"One"});
  EXPECT_EQ(only.out.find("// One for W"), 0u);
  EXPECT_EQ(only.out.find("Zero for"), std::string::npos);

  // Finding nothing to derive is not a failure: the status stays 0 and the note goes to `err`,
  // leaving `out` empty.
  Outcome none = run_plain("fn main() {}");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("note: no struct, enum or union"), std::string::npos);

  // A parse error is reported once, however many derives the definition has.
  Outcome bad = run_plain("#[derive(Zero, One)]\nstruct S(u8) extra;\n#[derive(Zero)] struct Fine(u8);");
  // The error sets the status to 1 but does not stop the run, so `Fine` is still expanded. Column
  // 14 is where `extra` starts, and both derives share the one message.
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.rfind("f.rs:2:14: error: Zero, One for S: ", 0), 0u) << bad.err;
  // The first line break is also the last character, so there is exactly one message.
  EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << bad.err;
  EXPECT_NE(bad.out.find("// Zero for Fine (f.rs:3:17)"), std::string::npos);

  Options dump_options;
  dump_options.dump_tokens = true;
  // Each derive attribute gets a dump of its own input, even for names the tool does not know. The
  // first `== r#S` is the input for `Clone` and still contains `#[derive(Record)]`. The second is
  // the input for `Record`, where that attribute has been used up too.
  Outcome dumped =
      expand_source("#[derive(Clone)] /// d\n#[derive(Record)] struct r#S;", "f.rs", dump_options);
  EXPECT_EQ(dumped.out,
            "== r#S\npunct # alone\nopen [\nident doc\npunct = alone\nliteral \" d\"\nclose ]\n"
            "punct # alone\nopen [\nident derive\nopen (\nident Record\nclose )\nclose ]\n"
            "ident struct\nident r#S\npunct ; alone\n"
            "== r#S\npunct # alone\nopen [\nident doc\npunct = alone\nliteral \" d\"\nclose ]\n"
            "ident struct\nident r#S\npunct ; alone\n");
}

// A scratch folder holding `files` (path, text), removed afterwards.
class ScratchTree {
 public:
  explicit ScratchTree(std::initializer_list<std::pair<const char*, const char*>> files)
      // Named after the test, as CTest runs tests side by side, and the time, as runs follow each other.
      : root_(std::filesystem::temp_directory_path() /
              (std::string("zel-expand-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    std::filesystem::create_directories(root_);
    for (const auto& f : files) {
      const std::filesystem::path p = root_ / f.first;
      // Folders are made as the paths need them, so a listed file can lie at any depth.
      std::filesystem::create_directories(p.parent_path());
      // Binary mode keeps `\r\n` and `\n` as given on every system. The temporary stream closes at
      // the end of the statement, so the content is on disk before a test reads it.
      std::ofstream(p, std::ios::binary) << f.second;
    }
  }
  ~ScratchTree() {
    // The overload with an error code reports failure instead of throwing, which matters in a
    // destructor. A folder that cannot be removed is left behind and does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // In the system's own separators, as the tool names the files it finds.
  std::string path(const std::string& rel = "") const {
    // With an empty `rel`, joining adds a trailing separator, so `path()` is the root including
    // its final slash. The folder test relies on this when it cuts that many characters off each
    // name.
    return (root_ / std::filesystem::path(rel).make_preferred()).string();
  }

 private:
  std::filesystem::path root_;
};

TEST(ExpandSources, FoldersStandForTheirRustFilesInPathOrder) {
  // Only `.rs` files outside hidden names may be listed. `rs` has no extension, and `.hidden` and
  // `.dot.rs` start with a dot.
  ScratchTree tree({{"b.rs", ""},
                    {"a/z.rs", ""},
                    {"a/b/c.rs", ""},
                    {"a.rs", ""},
                    {"B.rs", ""},
                    {"notes.txt", ""},
                    {"rs", ""},
                    {".hidden/x.rs", ""},
                    {".dot.rs", ""},
                    {"empty/.keep", ""}});
  // A link to a folder is not followed (a loop would never end); one to a file is read.
  std::error_code folder_ec, file_ec;
  // The link points back to the folder that holds it, so following it would lead to `a/loop/loop`
  // and so on.
  std::filesystem::create_directory_symlink(tree.path("a"), tree.path("a/loop"), folder_ec);
  std::filesystem::create_symlink(tree.path("a.rs"), tree.path("linked.rs"), file_ec);
  // Some systems or accounts do not allow links to be made, and then the expected list could not
  // come about.
  if (folder_ec || file_ec) GTEST_SKIP() << "cannot make links here";
  std::string err;
  std::vector<std::string> files = rust_files_beneath(tree.path(), err);
  EXPECT_EQ(err, "");
  for (std::string& f : files) f = f.substr(tree.path().size());
  // Byte order of names, depth first: a folder's files sort among its subfolders.
  EXPECT_EQ(files, (Names{"B.rs", "a/b/c.rs", "a/z.rs", "a.rs", "b.rs", "linked.rs"}));

  // `err` is still empty at this point, so the message must stand at its very start. A folder that
  // cannot be listed gives an empty result and a message, not an exception.
  std::vector<std::string> missing = rust_files_beneath(tree.path("no-such-folder"), err);
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(err.rfind("zel-expand: cannot list `" + tree.path("no-such-folder") + "`: ", 0), 0u) << err;
}

TEST(ExpandSources, ReadsAFileOrTheFilesOfAFolder) {
  ScratchTree tree({{"src/lib.rs", "struct A;\r\n"}, {"src/m/n.rs", "struct B;"}, {"docs/readme.md", "x"}});
  // A source's folder is empty when the path names the file itself, and otherwise is the folder
  // that was asked for, not the subfolder it lies in. A path that cannot be opened gives status 2,
  // unlike the 1 for an error inside a source, and a folder without Rust files is only noted.
  struct Case {
    std::string path;
    std::vector<std::pair<std::string, std::string>> sources;  // (name, folder)
    std::string err_start;
    int status;
  } cases[] = {
      {tree.path("src/lib.rs"), {{tree.path("src/lib.rs"), ""}}, "", 0},
      {tree.path("src"),
       {{tree.path("src/lib.rs"), tree.path("src")}, {tree.path("src/m/n.rs"), tree.path("src")}},
       "",
       0},
      {tree.path("docs"), {}, tree.path("docs") + ": note: no `.rs` file here\n", 0},
      {tree.path("gone.rs"), {}, "zel-expand: cannot open `" + tree.path("gone.rs") + "`: ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Sources r = read_sources(c.path, nullptr);
    std::vector<std::pair<std::string, std::string>> got;
    for (const Source& s : r.sources) got.emplace_back(s.name, s.folder);
    EXPECT_EQ(got, c.sources);
    // An empty `err_start` demands an empty `err`. A plain prefix test would accept any text
    // there, since every string starts with the empty one.
    EXPECT_TRUE(c.err_start.empty() ? r.err.empty() : r.err.rfind(c.err_start, 0) == 0) << r.err;
    EXPECT_EQ(r.status, c.status);
  }
  // Line ends as the compiler reads them.
  EXPECT_EQ(read_sources(tree.path("src/lib.rs"), nullptr).sources.at(0).text, "struct A;\n");
}

TEST(ExpandRun, NotesForWhatDerivesNothing) {
  Options o;
  o.rustfmt = false;
  const std::string none = ": note: no struct, enum or union here derives any of ";
  // A `Source` is written as name, text and folder. The folder decides who a note is about: the
  // file when it is empty, otherwise the folder as a whole.
  struct Case {
    std::vector<Source> sources;
    std::string err_start;  // empty: no note at all
    std::vector<std::string> headers;
  } cases[] = {
      // Named itself, a file without derives is noted; found in a folder, it is not.
      {{{"a.rs", "fn main() {}", ""}, {"b.rs", "#[derive(Zero)] struct B(u8);", ""}},
       "a.rs" + none,
       {"// Zero for B (b.rs:1:17)"}},
      {{{"d/a.rs", "fn main() {}", "d"}, {"d/b.rs", "#[derive(Zero)] struct B(u8);", "d"}},
       "",
       {"// Zero for B (d/b.rs:1:17)"}},
      // A folder none of whose files derives anything gets one note.
      {{{"d/a.rs", "", "d"}, {"d/b.rs", "struct B;", "d"}, {"e/c.rs", "#[derive(One)] struct C(u8);", "e"}},
       "d: note: no struct, enum or union in its `.rs` files derives any of ",
       {"// One for C (e/c.rs:1:16)"}},
      // A file that does not lex has its error, and no note besides.
      {{{"d/a.rs", "\"", "d"}}, "d/a.rs:1:1: error: unterminated double quote string\n", {}},
  };
  for (const Case& c : cases) {
    Outcome r = expand_sources(c.sources, o);
    SCOPED_TRACE(r.err);
    if (c.err_start.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u);
      // Exactly one line is allowed, so a second note or error would fail here.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    }
    std::vector<std::string> headers;
    // Splits the output into lines and keeps those that start with "// ", the headers. If the last
    // line has no line break, `substr` stops at the end of the text by itself and `at` is set to
    // the size, which ends the loop.
    for (size_t at = 0; at < r.out.size();) {
      const size_t end = r.out.find('\n', at);
      const std::string line = r.out.substr(at, end - at);
      if (line.rfind("// ", 0) == 0) headers.push_back(line);
      at = end == std::string::npos ? r.out.size() : end + 1;
    }
    EXPECT_EQ(headers, c.headers);
  }
}

TEST(ExpandRun, ResultsOfSeveralFilesFollowEachOther) {
  Options o;
  o.rustfmt = false;
  const Outcome one = expand_source("#[derive(Zero)] struct A(u8);", "a.rs", o);
  const Outcome two = expand_source("#[derive(One)] struct B(u8);", "b.rs", o);
  const Outcome both = expand_sources({{"a.rs", "#[derive(Zero)] struct A(u8);", ""},
                                       {"c.rs", "", "d"},
                                       {"b.rs", "#[derive(One)] struct B(u8);", "d"}},
                                      o);
  // A blank line stands between two results. The empty `c.rs` adds neither a second blank line nor
  // a note, because `b.rs` from the same folder does derive something.
  EXPECT_EQ(both.out, one.out + "\n" + two.out);
  EXPECT_EQ(both.err, "");
  EXPECT_EQ(both.status, 0);
}

TEST(ExpandRustfmt, FormatsOrDeclines) {
  // An empty result can mean that rustfmt could not be run, so a trivial program is tried first.
  // Without this probe, a machine lacking rustfmt would fail the checks below.
  std::optional<std::string> probe = run_rustfmt("fn main(){}");
  if (!probe) GTEST_SKIP() << "rustfmt is not on PATH";
  EXPECT_EQ(*probe, "fn main() {}\n");
  // Text that rustfmt cannot parse gives no result rather than a partial one.
  EXPECT_FALSE(run_rustfmt("fn ("));
  // More than a pipe holds, both ways: no deadlock.
  std::string big;
  // This makes about 249000 bytes. If all input were written before any output was read, rustfmt
  // could block on its full output pipe while the caller blocked on the full input pipe.
  for (int i = 0; i < 20000; ++i) big += "fn f" + std::to_string(i) + "(){}";
  std::optional<std::string> out = run_rustfmt(big);
  ASSERT_TRUE(out);
  // The last function must be there, which shows that the output was read to its end.
  EXPECT_NE(out->find("fn f19999() {}\n"), std::string::npos);
}

}  // namespace
}  // namespace zel::expand_tool
