// Parser: the pieces extracted from definitions, errors with their spans,
// deep nesting, large inputs and mutated inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/lexer.h"
#include "support/std_types.h"
#include "syntax/parser.h"

namespace zel {
namespace {

// A lexed snippet in which `$( ... )` stands for an invisible group, the
// form `macro_rules!` fragments arrive in (the lexer cannot produce one).
struct Input {
  Buffer buf;
  std::vector<uint32_t> offsets;  // source offset of each entry
};

// Gives nothing when the source does not lex or the rewritten entries do not validate. It copies
// the lexed entries in order, leaves out each `$` that stands before a parenthesis, and turns that
// parenthesis pair into an invisible group. Entry indices can therefore be lower than in the lexed
// buffer, and a span in the tests refers to the rewritten one.
std::optional<Input> try_make(std::string_view source) {
  LexResult r = lex(source);
  if (!r.buffer) return std::nullopt;
  const Buffer& in = *r.buffer;
  Vec<Entry> entries;
  std::vector<uint32_t> offsets;
  String text;
  // Indexed by position in the lexed buffer, not in `entries`, which falls behind by one for each
  // `$` dropped.
  std::vector<bool> none(in.size(), false);
  for (size_t i = 0; i < in.size(); ++i) {
    Entry e = in.at(i);
    // The bounds check covers a `$` at the very end. Before anything but a parenthesis, `$` is
    // kept as ordinary punctuation.
    if (e.kind == Entry::Kind::Punct && in.text(i) == "$" && i + 1 < in.size() &&
        in.at(i + 1).kind == Entry::Kind::Open && in.delimiter(i + 1) == Delimiter::Parenthesis) {
      none[i + 1] = true;
      continue;
    }
    // The closer finds its opener through `match`, which still counts in lexed positions, as
    // `none` does. For `$(u8)` the opener is entry 1 and the closer 3 with match 1, so both
    // change. Converting one alone would leave a pair with differing delimiters.
    if ((e.kind == Entry::Kind::Open && none[i]) || (e.kind == Entry::Kind::Close && none[e.match])) {
      e.flag = static_cast<uint8_t>(Delimiter::None);
    }
    // The text is rebuilt without the dropped `$`, so the offset has to be taken before this
    // entry's characters are appended.
    e.text_off = static_cast<uint32_t>(text.size());
    text += in.text(i);
    entries.push_back(e);
    // Pushed together with the entry so that both vectors share one index, which `locate` relies
    // on.
    offsets.push_back(r.offsets[i]);
  }
  // A result here means a fault. The check must come before the moves below, which empty both
  // containers.
  if (Buffer::validate(entries, text)) return std::nullopt;
  return Input{Buffer(std::move(entries), std::move(text)), std::move(offsets)};
}

// For snippets written by hand, where failing to lex is a mistake in the test itself: the
// exception ends the test and names the snippet. Mutated input uses `try_make`, since many mutants
// are expected not to lex.
Input make(std::string_view source) {
  std::optional<Input> in = try_make(source);
  if (!in) throw std::runtime_error("snippet does not lex: " + std::string(source));
  return std::move(*in);
}

// The token as written, in the test's own string type.
std::string written(const Buffer& buf, uint32_t i) { return to_std(buf.written(i)); }

void append_entry(std::string& out, const Buffer& buf, uint32_t i) {
  const Entry& e = buf.at(i);
  // No space inside a lifetime, so that the text lexes again.
  if (!out.empty() && out.back() != '\'') out += ' ';
  // Indexed by delimiter, with the invisible group fourth. Writing it as `$(` lets `make` read the
  // output back into the same group.
  static const char* const kOpen[] = {"(", "{", "[", "$("};
  static const char* const kClose[] = {")", "}", "]", ")"};
  switch (e.kind) {
    case Entry::Kind::Open: out += kOpen[static_cast<size_t>(e.delimiter())]; break;
    case Entry::Kind::Close: out += kClose[static_cast<size_t>(e.delimiter())]; break;
    case Entry::Kind::Ident: out += written(buf, i); break;
    default: out += view(buf.text(i)); break;
  }
}

// The tokens `reemit` gives for `r`, one space apart, invisible groups as `$(..)`.
std::string show(const Buffer& buf, Range r) {
  std::string out;
  // `reemit` yields tokens that refer to input entries, so what is printed is what a range would
  // contribute to generated code, and not just a copy of the entries.
  const TokenStream stream = reemit(buf, r);
  for (const Token& t : stream.tokens()) {
    const Entry& e = buf.at(t.input);
    // A token on an Open stands for its whole group. For `(u8, u16)` there is one token, and the
    // loop below prints everything from the opener to its closer, both included.
    const uint32_t last = e.kind == Entry::Kind::Open ? e.match : t.input;
    for (uint32_t k = t.input; k <= last; ++k) append_entry(out, buf, k);
  }
  return out;
}

// Rust text in the same one-space form, so expectations read as Rust.
std::string norm(std::string_view source) {
  // Expected and actual text both pass through here, so spacing does not matter and a `///`
  // comment equals the `#[doc = ...]` it expands to. The text has to lex with balanced delimiters
  // but need not be valid Rust.
  Input in = make(source);
  return show(in.buf, Range{0, static_cast<uint32_t>(in.buf.size())});
}

std::string attrs(const Buffer& buf, const Vec<Attribute>& list) {
  std::string out;
  for (const Attribute& a : list) {
    out += "#[";
    if (a.leading_colons) out += "::";
    for (size_t i = 0; i < a.path.size(); ++i) out += (i ? "::" : "") + written(buf, a.path[i]);
    // A list's arguments include their delimiters, so none are added and `#[x[1]]` and `#[y{}]`
    // keep their own kind. For a name and value the range starts after the `=`, which is why that
    // is written here. A bare path adds nothing.
    if (a.form == Attribute::Form::List) out += show(buf, a.args);
    if (a.form == Attribute::Form::NameValue) out += " = " + show(buf, a.args);
    out += "] ";
  }
  return out;
}

// Rebuilds a field list from its parts. `unit_semicolon` separates the two users: a unit struct
// ends in `;`, while a unit variant prints nothing after its name.
std::string fields(const Buffer& buf, const Fields& f, bool unit_semicolon) {
  if (f.form == Fields::Form::Unit) return unit_semicolon ? ";" : "";
  const bool named = f.form == Fields::Form::Named;
  std::string out = named ? "{" : "(";
  for (size_t i = 0; i < f.fields.size(); ++i) {
    const Field& x = f.fields[i];
    // Separators are written between fields, so a trailing comma in the source does not return and
    // the expected text must omit it.
    if (i) out += ", ";
    out += attrs(buf, x.attrs) + show(buf, x.vis) + " ";
    // Tuple fields have no name. An empty visibility just leaves an extra space, which `norm`
    // removes.
    if (x.name) out += written(buf, *x.name) + ": ";
    out += show(buf, x.type);
  }
  return out + (named ? "}" : ")");
}

// The definition rebuilt from what the parser extracted.
std::string summary(const Buffer& buf, const TypeDefinition& d) {
  // The where clause is printed before the body wherever it stood, so `struct A<T>(T) where T:
  // Copy;` reads back as `struct A<T> where T: Copy (T)`. The `;` after tuple fields is not
  // reproduced. Generics and where clause are shown as whole ranges and so keep their trailing
  // commas.
  std::string out = attrs(buf, d.attrs) + show(buf, d.vis) + " " + written(buf, d.keyword) + " " +
                    written(buf, d.name) + show(buf, d.generics) + " " + show(buf, d.where_clause) + " ";
  // Structs and unions both keep their content in `fields`. An enum has it in `variants`, each
  // with a field list of its own.
  if (d.kind != TypeDefinition::Kind::Enum) return out + fields(buf, d.fields, true);
  out += "{";
  for (size_t i = 0; i < d.variants.size(); ++i) {
    const Variant& v = d.variants[i];
    if (i) out += ", ";
    out += attrs(buf, v.attrs) + show(buf, v.vis) + " " + written(buf, v.name) + fields(buf, v.fields, false);
    // An empty range means the variant has no discriminant.
    if (!v.discriminant.empty()) out += " = " + show(buf, v.discriminant);
  }
  return out + "}";
}

struct DefinitionCase {
  std::string_view source;
  std::string_view summary;  // attributes, visibility, keyword, name, generics, where, body
};

TEST(Parser, Definitions) {
  const DefinitionCase cases[] = {
      {"struct A;", "struct A;"},
      {"pub struct A { a: u8, pub b: Vec<u8>, }", "pub struct A {a: u8, pub b: Vec<u8>}"},
      {"struct A {}", "struct A {}"},
      {"struct A();", "struct A ()"},
      {"struct r#Foo(r#u8);", "struct r#Foo (r#u8)"},
      {"struct union;", "struct union;"},
      // a paren group after `pub` restricts only with `crate`, `self`, `super` or `in`
      {"pub(crate) struct A(pub (u8, u16), pub(crate) u8, pub(in a::b) u8, pub(self) u8, pub(super) u8, "
       "pub (crate::X), pub $((u8, u16)));",
       "pub(crate) struct A(pub (u8, u16), pub(crate) u8, pub(in a::b) u8, pub(self) u8, pub(super) u8, "
       "pub (crate::X), pub $((u8, u16)))"},
      {"#[derive(Debug)] #[doc = \"x\"] #[inline] #[::a::b] #[unsafe(no_mangle)] #[a::b = 1 + 2] #[x[1]] "
       "#[y{}] struct A;",
       "#[derive(Debug)] #[doc = \"x\"] #[inline] #[::a::b] #[unsafe(no_mangle)] #[a::b = 1 + 2] #[x[1]] "
       "#[y{}] struct A;"},
      {"/// hello\nstruct A;", "#[doc = \" hello\"] struct A;"},
      {"struct A { #[a] #[b = \"c\"] pub x: u8, /** d */ y: u8 }",
       "struct A {#[a] #[b = \"c\"] pub x: u8, #[doc = \" d \"] y: u8}"},
      {"enum E { A, B(u8), C { x: u8 }, D = 1 << 3, E = X as i64, F = -1, G = !0, "
       "H = size_of::<HashMap<u8, u16>>(), I = { let x = 3; x }, J = if a < b { 1 } else { 2 }, "
       "K = a.b::<fn() -> u8, u8>().c, L = (|a, b| a)(1, 2), }",
       "enum E {A, B(u8), C{x: u8}, D = 1 << 3, E = X as i64, F = -1, G = !0, "
       "H = size_of::<HashMap<u8, u16>>(), I = { let x = 3; x }, J = if a < b { 1 } else { 2 }, "
       "K = a.b::<fn() -> u8, u8>().c, L = (|a, b| a)(1, 2)}"},
      {"enum E { #[a] pub A = 1, #[b] B { #[c] x: u8 }, C(), D {} }",
       "enum E {#[a] pub A = 1, #[b] B{#[c] x: u8}, C(), D{}}"},
      {"enum E {}", "enum E {}"},
      {"union U<T: Copy> { a: u8, b: T }", "union U<T: Copy> {a: u8, b: T}"},
      {"pub union U {}", "pub union U {}"},
      {"struct A<'a, 'b: 'a + 'c, T: Bound + ?Sized = Default, const N: usize = 3, const M: u8 = { 3 }, "
       "const K: i8 = -1, const J: usize = N, const B: bool = true, #[cfg(x)] U,>(T);",
       "struct A<'a, 'b: 'a + 'c, T: Bound + ?Sized = Default, const N: usize = 3, const M: u8 = { 3 }, "
       "const K: i8 = -1, const J: usize = N, const B: bool = true, #[cfg(x)] U,> (T)"},
      {"struct A<T: for<'a> Fn(&'a u8) -> u8 + (Clone) + Trait<X, Item = Y, Assoc: Bound> + 'static + "
       "?Sized>;",
       "struct A<T: for<'a> Fn(&'a u8) -> u8 + (Clone) + Trait<X, Item = Y, Assoc: Bound> + 'static + "
       "?Sized>;"},
      {"struct A<T = Vec<Vec<u8>>, U: X<Y<Z>>>(T);", "struct A<T = Vec<Vec<u8>>, U: X<Y<Z>>> (T)"},
      {"struct A<T: 'a +, U:, V: A +>;", "struct A<T: 'a +, U:, V: A +>;"},
      {"struct A<T> where T: A + B, 'a: 'b, for<'a> &'a T: Tr, Vec<T>: Clone, T:, 'c:, { x: T }",
       "struct A<T> where T: A + B, 'a: 'b, for<'a> &'a T: Tr, Vec<T>: Clone, T:, 'c:, {x: T}"},
      {"struct A<T>(T) where T: Copy;", "struct A<T> where T: Copy (T)"},
      {"struct A<T> where T: Copy;", "struct A<T> where T: Copy;"},
      {"struct A where {}", "struct A where {}"},
      {"enum E<T> where <T as Tr>::X: Fn() -> u8 + Send { A(T) }",
       "enum E<T> where <T as Tr>::X: Fn() -> u8 + Send {A(T)}"},
      {"union U<T> where T: Copy { a: T }", "union U<T> where T: Copy {a: T}"},
      // invisible groups from `$v:vis`, `$m:meta`, `$l:literal`, `$e:expr`, `$p:path`
      {"$() struct A;", "struct A;"},
      {"$($()) struct A($() u8);", "struct A(u8)"},
      {"$(pub) struct A($(pub(crate)) u8, $() u16, $(pub) $(u32), $(pub) (u8));",
       "$(pub) struct A($(pub(crate)) u8, u16, $(pub) $(u32), $(pub) (u8))"},
      {"#[$(doc = \"x\")] #[x = $(\"lit\")] #[$(derive(A))] #[$(a::b)] struct A;",
       "#[doc = \"x\"] #[x = $(\"lit\")] #[derive(A)] #[a::b] struct A;"},
      {"enum E { $(pub) A = $(1 + 2), B = $(|a, b| a), C = $(X) + 1 }",
       "enum E {$(pub) A = $(1 + 2), B = $(|a, b| a), C = $(X) + 1}"},
      {"struct A<T: $(Clone) + $(Iterator<Item = u8>)> where $(T): $(Copy) { a: $(T) }",
       "struct A<T: $(Clone) + $(Iterator<Item = u8>)> where $(T): $(Copy) {a: $(T)}"},
  };
  for (const DefinitionCase& c : cases) {
    Input in = make(c.source);
    ParseResult r = parse_type_definition(in.buf);
    // Must be ASSERT, because the next line dereferences the definition.
    ASSERT_TRUE(r.definition) << c.source << "\n  error: " << r.error.text;
    EXPECT_EQ(norm(summary(in.buf, *r.definition)), norm(c.summary)) << c.source;
  }
}

// Each parameter as the impls take it, its name and its default; then each
// predicate of the where clause.
TEST(Parser, GenericParametersAndPredicates) {
  // `decl` holds a parameter's attributes, its `const` and its bounds, but not the default,
  // because an impl header may not repeat defaults. The name is a range of its own: `const N:
  // usize = { 2 + 2 }` splits into `const N: usize`, `N` and `{ 2 + 2 }`. Predicates come one by
  // one without the commas between them.
  const struct {
    std::string_view source;
    std::string_view parts;  // `decl / name = default` per parameter, then `| predicate` each
  } cases[] = {
      {"struct A;", ""},
      {"struct A<>;", ""},
      {"struct A<'a, 'b: 'a, T: Copy + ?Sized = u8, const N: usize = { 2 + 2 }, #[cfg(x)] U,>(T);",
       "'a / 'a; 'b: 'a / 'b; T: Copy + ?Sized / T = u8; const N: usize / N = { 2 + 2 }; #[cfg(x)] U / U"},
      {"struct A<T = Vec<Vec<u8>>, U: X<Y<Z>>>(T);", "T / T = Vec<Vec<u8>>; U: X<Y<Z>> / U"},
      {"struct A<const B: bool = true, const K: i8 = -1>;", "const B: bool / B = true; const K: i8 / K = -1"},
      {"struct A<T> where T: A + B, 'a: 'b, for<'a> &'a T: Tr, T:, { x: T }",
       "T / T | T: A + B | 'a: 'b | for<'a> &'a T: Tr | T:"},
      {"struct A<T>(T) where T: Copy;", "T / T | T: Copy"},
      {"struct A where {}", ""},
      {"struct A<$('a), $(T)>($(T));", "$('a) / $('a); $(T) / $(T)"},
  };
  for (const auto& c : cases) {
    Input in = make(c.source);
    ParseResult r = parse_type_definition(in.buf);
    ASSERT_TRUE(r.definition) << c.source << "\n  error: " << r.error.text;
    std::string parts;
    for (const GenericParam& p : r.definition->params) {
      if (!parts.empty()) parts += "; ";
      parts += show(in.buf, p.decl) + " / " + show(in.buf, p.name);
      if (!p.default_value.empty()) parts += " = " + show(in.buf, p.default_value);
    }
    for (const Range& p : r.definition->predicates) parts += " | " + show(in.buf, p);
    // The `/`, `;` and `|` separators are valid tokens, so the joined text can be lexed and
    // normalised as a whole.
    EXPECT_EQ(norm(parts), norm(std::string(c.parts))) << c.source;
  }
}

TEST(Parser, DefinitionKinds) {
  const struct {
    std::string_view source;
    TypeDefinition::Kind kind;
    Fields::Form form;
  } cases[] = {
      {"struct A;", TypeDefinition::Kind::Struct, Fields::Form::Unit},
      {"struct A(u8);", TypeDefinition::Kind::Struct, Fields::Form::Unnamed},
      {"struct A {}", TypeDefinition::Kind::Struct, Fields::Form::Named},
      {"union U { a: u8 }", TypeDefinition::Kind::Union, Fields::Form::Named},
      {"enum E { A }", TypeDefinition::Kind::Enum, Fields::Form::Unit},
  };
  for (const auto& c : cases) {
    Input in = make(c.source);
    ParseResult r = parse_type_definition(in.buf);
    ASSERT_TRUE(r.definition) << c.source;
    EXPECT_EQ(r.definition->kind, c.kind) << c.source;
    EXPECT_EQ(r.definition->fields.form, c.form) << c.source;
  }
}

// Every type form, as the only field of `struct S(...)`; the field's range
// must give the type back token for token, invisible groups included.
TEST(Parser, FieldTypes) {
  const std::string_view types[] = {
      "u8",
      "::std::vec::Vec<u8>",
      "a::b<T>",
      "Vec::<T>",
      "Vec::<T>::Iter",
      "Fn(A, B) -> C",
      "Fn()",
      "FnMut(u8,)",
      "Iterator<Item = u8>",
      "Foo<Item<'a> = u8>",
      "Foo<{ N + 1 }>",
      "Foo<3>",
      "Foo<-1>",
      "Foo<true>",
      "Foo<'a, 'static, '_>",
      "Foo<>",
      "Foo<T,>",
      "PhantomData<fn() -> T>",
      "HashMap<K, Vec<V>>",
      "<T as Tr>::X",
      "<T>::X",
      "<Vec<T> as IntoIterator>::IntoIter::Item",
      "<<T as A>::B as C>::D",
      "self::X",
      "super::X",
      "crate::a::B",
      "Self::Assoc",
      "Self",
      "&'a mut T",
      "&&T",
      "&'a &'b mut &T",
      "*const T",
      "*mut *const T",
      "&mut [u8]",
      "[T; N]",
      "[u8; size_of::<HashMap<u8, u16>>()]",
      "[u8; { N + 1 }]",
      "[T]",
      "[[u8; 3]; 4]",
      "()",
      "(T,)",
      "(T, U)",
      "(T)",
      "&'a (dyn A + 'b)",
      "((u8, (u16,)), [(); 0])",
      "fn()",
      "unsafe fn(u8) -> u8",
      "extern fn()",
      "extern \"C\" fn(a: u8, _: u16)",
      "for<'a> fn(&'a u8) -> &'a u8",
      "unsafe extern \"C\" fn(u8, ...)",
      "fn(#[attr] x: u8, #[a] u16)",
      "fn() -> fn() -> u8",
      "fn(mut x: u8, &y: &u8)",
      "fn() -> !",
      "dyn A + 'b + Send",
      "Box<dyn Fn(&u8) -> bool + Send + 'static>",
      "impl Trait + use<'a, T>",
      "Box<Trait + Send>",
      "Box<for<'a> Fn(&'a u8)>",
      "Box<dyn for<'a> Fn(&'a u8) + ?Sized>",
      "dyn (Trait) + Send",
      "Trait + 'a",
      "dyn",
      "dyn::x",
      "!",
      "_",
      "Option<!>",
      "m!(x)",
      "m![x]",
      "m!{x}",
      "path::m!(a, b)",
      // invisible groups from `$t:ty`, `$e:expr`, `$p:path`
      "$(u8)",
      "Vec<$(u8)>",
      "&'a $(T)",
      "&mut $(T)",
      "*const $(T)",
      "$($(u8))",
      "Foo<$(N + 1)>",
      "Foo<$(3)>",
      "[$(u8); $(N)]",
      "$(dyn A + 'b)",
      "($(u8), $(u16))",
      "<$(T) as $(Tr)>::X",
      "$(Vec<u8>)",
      "$(fn(u8) -> u8)",
      "&$('a) $(T)",
      "&$('a) mut $(T)",
      "&$($('static)) $(str)",
  };
  for (std::string_view type : types) {
    // The parentheses make the type a tuple field, so it must end exactly at the `)` that follows.
    // A type that stopped early would show up as an error about a missing comma.
    const std::string source = "struct S(" + std::string(type) + ");";
    Input in = make(source);
    ParseResult r = parse_type_definition(in.buf);
    ASSERT_TRUE(r.definition) << source << "\n  error: " << r.error.text;
    // A comma inside the type, as in `HashMap<K, Vec<V>>`, must not start a second field.
    ASSERT_EQ(r.definition->fields.fields.size(), 1u) << source;
    // `norm` lexes the type on its own, so the field's range has to cover precisely those tokens,
    // with none of the surrounding definition.
    EXPECT_EQ(show(in.buf, r.definition->fields.fields[0].type), norm(type)) << source;
  }
}

struct ErrorCase {
  std::string_view source;
  std::string_view message;
  std::string_view at;  // the offending token: the first place this text occurs; "" for the call site
  std::string_view to;  // the last token of the construct, when it is another one
};

// Turns a piece of source text into the span the parser should report, which is an entry index.
// The byte offset of the first occurrence is compared with the offset of each entry, so the text
// must begin where a token begins. It may run past that token to pick the right place: in `{ a: u8
// b: u16 }` the text `b:` finds the second field. A group is named by its opener. A `$` before a
// parenthesis has no entry and cannot be located.
Span locate(const Input& in, std::string_view source, std::string_view text) {
  // Errors at the end of the input have no token to point at and are placed at the call site.
  if (text.empty()) return kCallSite;
  const size_t off = source.find(text);
  for (size_t i = 0; i < in.offsets.size(); ++i) {
    if (in.offsets[i] == off) return static_cast<Span>(i);
  }
  // A text that names no token is a mistake in the table, so it is reported separately from the
  // span comparison that follows.
  ADD_FAILURE() << "no token at `" << text << "` in " << source;
  return kCallSite;
}

TEST(Parser, Errors) {
  // End of input gives the message an `unexpected end of input` prefix and puts it at the call
  // site; a wrong token gives the expectation alone, at that token. When several faults exist the
  // earliest in the source is reported, even if its group is examined after the tokens around it.
  const ErrorCase cases[] = {
      {"", "unexpected end of input, expected one of `struct`, `enum` or `union`", "", ""},
      {"fn f() {}", "expected one of `struct`, `enum` or `union`", "fn", ""},
      {"pub(crate) #[a] struct A;", "expected one of `struct`, `enum` or `union`", "#", ""},
      {"struct fn;", "expected identifier, found keyword `fn`", "fn", ""},
      {"struct 3;", "expected identifier", "3", ""},
      {"struct A", "unexpected end of input, expected one of `where`, `{`, `(` or `;`", "", ""},
      {"struct A<T> where T: Copy [u8];", "expected `{` or `;`", "[u8]", ""},
      {"enum E<T> where T: Copy;", "expected `{`", ";", ""},
      {"struct A(u8)", "unexpected end of input, expected `where` or `;` after tuple struct fields", "", ""},
      {"struct A(u8) where T: X", "unexpected end of input, expected `;`", "", ""},
      {"enum E;", "expected `where` or `{`", ";", ""},
      {"union U(u8);", "expected `where` or `{`", "(", ""},
      {"struct A; x (y)", "unexpected token after the definition", "x", "(y)"},
      {"struct A { a: u8 b: u16 }", "expected `,` or `}` after field", "b:", ""},
      {"struct A { a: u8 = 3 }", "expected `,` or `}` after field", "= 3", ""},
      {"struct A { a u8 }", "expected `:` after field name", "u8", ""},
      {"struct A { a: }", "expected a type", "}", ""},
      {"struct A { pub }", "expected identifier", "}", ""},
      {"struct A { #[a] }", "expected identifier", "}", ""},
      {"struct A(u8 u16);", "expected `,` or `)` after field", "u16", ""},
      {"enum E { A B }", "expected `,` or `}` after enum variant", "B", ""},
      {"enum E { A = }", "expected an expression", "}", ""},
      {"enum E { A = , B }", "expected an expression", ",", ""},
      {"#![x] struct A;", "inner attributes are not allowed here", "#", "[x]"},
      {"# struct A;", "expected `[` after `#`", "struct", ""},
      {"#[] struct A;", "expected identifier", "]", ""},
      {"#[a = ] struct A;", "expected a value after `=`", "]", ""},
      {"#[a(b) c] struct A;", "unexpected token after attribute arguments", "c]", ""},
      {"#[a b] struct A;", "expected `=`, a delimited group or `]` after the attribute path", "b]", ""},
      {"struct A<T(u8);", "expected `,` or `>` in generic parameters", "(u8)", ""},
      {"struct A<T", "unexpected end of input, expected `,` or `>` in generic parameters", "", ""},
      {"struct A<T =", "unexpected end of input, expected a type", "", ""},
      {"struct A<3>;", "expected a generic parameter", "3", ""},
      {"struct A<const N = 3>;", "expected `:` after const parameter name", "=", ""},
      {"struct A where T {}", "expected `:` after type in where clause", "{}", ""},
      {"struct A where 'a + 'b {}", "expected `:` after lifetime in where clause", "+", ""},
      {"struct A(Vec<u8);", "expected `,` or `>` in generic arguments", ")", ""},
      {"struct A(*u8);", "expected `const` or `mut` after `*`", "u8", ""},
      {"struct A(<T as Tr>);", "expected `::` after qualified path", ")", ""},
      {"struct A(<T Tr>::X);", "expected `as` or `>` in qualified path", "Tr", ""},
      {"struct A(impl);", "expected a trait bound", ")", ""},
      {"struct A(unsafe u8);", "expected `fn`", "u8", ""},
      {"struct A(fn);", "expected `(` after `fn`", ")", ""},
      {"struct A(for<'a> [u8]);", "expected `fn` or a trait after `for<...>`", "[u8]", ""},
      {"struct A(Foo<-x>);", "expected a literal after `-`", "x", ""},
      {"struct A(a::);", "expected identifier", ")", ""},
      {"struct A(a::fn);", "expected identifier", "fn", ""},
      {"struct A(&dyn A + B);", "expected `,` or `)` after field", "+", ""},
      {"struct A(pub(in) u8);", "expected identifier", ")", ""},
      {"struct A(pub(in a b) u8);", "expected `)` after the visibility path", "b)", ""},
      // inside groups, checked from the work list
      {"struct A((u8 u16));", "expected `,` or `)`", "u16", ""},
      {"struct A((,));", "expected a type", ",", ""},
      {"struct A([u8; ]);", "expected an expression", "]", ""},
      {"struct A([u8 u16]);", "expected `;` or `]`", "u16", ""},
      {"struct A([u8; 1, 2]);", "expected `]`", ", 2", ""},
      {"struct A(fn(u8 u16));", "expected `,` or `)` in function parameters", "u16", ""},
      {"struct A<T: (Clone Copy)>;", "expected `)`", "Copy", ""},
      {"struct A(Fn(u8 u16));", "expected `,` or `)`", "u16", ""},
      // the earliest fault wins, though the group around it is checked last
      {"struct A((u8 u16)) x", "expected `,` or `)`", "u16", ""},
      {"struct A((u8, (u16 u32)), [u8 u8]);", "expected `,` or `)`", "u32", ""},
      // invisible groups
      {"struct A(& $());", "expected a type", ")", ""},
      {"struct A($(u8 u16));", "unexpected token after the type", "u16", ""},
      {"struct A(Vec<u8, $() u8>);", "expected a generic argument", ")", ""},
  };
  for (const ErrorCase& c : cases) {
    Input in = make(c.source);
    ParseResult r = parse_type_definition(in.buf);
    // The error is read below, so a source that parses by surprise must stop the test here.
    ASSERT_FALSE(r.definition) << c.source;
    const ParseError& m = r.error;
    EXPECT_EQ(m.text, c.message) << c.source;
    const Span start = locate(in, c.source, c.at);
    EXPECT_EQ(m.start, start) << c.source;
    // Most faults cover one token, so end equals start. For `struct A; x (y)` the span runs from
    // `x` to the group, whose index is that of its opener.
    EXPECT_EQ(m.end, c.to.empty() ? start : locate(in, c.source, c.to)) << c.source;
  }
}

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Groups go through the work list, not the C++ stack: any depth parses.
TEST(Parser, DeepGroups) {
  // Depths go far beyond the 256 levels that `DepthLimit` pins. The `Vec<(` and `fn(` rows pass
  // because a group's content starts counting anew, so their angle brackets or arrows do not add
  // up across groups. References and pointers nest without a group and are not limited either.
  const struct {
    std::string_view open, inner, close;
    size_t depth;
  } cases[] = {
      {"(", "u8", ")", 10000},   {"(", "u8", ")", 100000},          {"[", "u8", "; 1]", 100000},
      {"$(", "u8", ")", 100000}, {"Vec<(", "u8", ")>", 10000},      {"fn(", "u8", ")", 10000},
      {"&", "u8", "", 100000},   {"*const &mut ", "u8", "", 50000},
  };
  for (const auto& c : cases) {
    const std::string type = repeat(c.open, c.depth) + std::string(c.inner) + repeat(c.close, c.depth);
    Input in = make("struct S(" + type + ");");
    ParseResult r = parse_type_definition(in.buf);
    ASSERT_TRUE(r.definition) << c.open << " x " << c.depth << ": " << r.error.text;
    ASSERT_EQ(r.definition->fields.fields.size(), 1u);
    const Range t = r.definition->fields.fields[0].type;
    // `struct`, `S` and `(` are entries 0 to 2, so the type begins at 3. It ends before the final
    // `)` and `;`, hence size minus 2. Checking just the ends avoids printing a huge type.
    EXPECT_EQ(t.begin, 3u);
    EXPECT_EQ(t.end, in.buf.size() - 2);
  }
  // A fault at the bottom of a deep nest is still found, at its place.
  Input bad = make("struct S(" + repeat("(", 100000) + "u8 u16" + repeat(")", 100000) + ");");
  ParseResult r = parse_type_definition(bad.buf);
  ASSERT_FALSE(r.definition);
  EXPECT_EQ(to_std(r.error.text), "expected `,` or `)`");
  // Three entries come before the 100000 parentheses, so `u8` is entry 100003 and the surplus
  // `u16` is 100004.
  EXPECT_EQ(r.error.start, 100000 + 4);
}

// Token-level nesting inside one group recurses, but only so deep: each
// `<` and `->` is a level.
TEST(Parser, DepthLimit) {
  // `levels` is how many nested steps one repetition costs. `Box<dyn Iterator<Item: ` has two `<`,
  // and `Box<dyn Fn() -> ` has a `<` and an arrow, so each of these costs 2.
  const struct {
    std::string_view open, inner, close;
    size_t levels;  // per repetition
  } cases[] = {
      {"Vec<", "u8", ">", 1},
      {"fn() -> ", "u8", "", 1},
      {"<", "u8", " as T>::X", 1},
      {"&dyn Tr<", "u8", ">", 1},
      {"Box<dyn Iterator<Item: ", "Clone", ">>", 2},
      {"Box<dyn Fn() -> ", "u8", ">", 2},
  };
  for (const auto& c : cases) {
    // The most repetitions that stay within 256 levels: 256 at one level each, 128 at two. One
    // more makes 257 or 258 levels and must be refused.
    const size_t fits = 256 / c.levels;
    // The last depth shows that far too much nesting ends in the same message instead of
    // exhausting the stack.
    for (size_t depth : {fits, fits + 1, size_t{20000}}) {
      const std::string type = repeat(c.open, depth) + std::string(c.inner) + repeat(c.close, depth);
      Input in = make("struct S(" + type + ");");
      ParseResult r = parse_type_definition(in.buf);
      if (depth == fits) {
        EXPECT_TRUE(r.definition) << c.open << " x " << depth << ": " << r.error.text;
      } else {
        ASSERT_FALSE(r.definition) << c.open << " x " << depth;
        EXPECT_EQ(to_std(r.error.text), "type nesting deeper than 256 levels is not supported") << c.open;
      }
    }
  }
}

TEST(Parser, LargeInputs) {
  std::string source = "enum E {";
  for (int i = 0; i < 100000; ++i) source += " V" + std::to_string(i) + " = " + std::to_string(i) + ",";
  source += " }";
  Input en = make(source);
  ParseResult r = parse_type_definition(en.buf);
  ASSERT_TRUE(r.definition) << r.error.text;
  ASSERT_EQ(r.definition->variants.size(), 100000u);
  EXPECT_EQ(to_std(en.buf.text(r.definition->variants.back().name)), "V99999");

  // Many attributes and fields together with one string of 1 MiB, so that neither the number of
  // entries nor the length of a single text is small.
  source = repeat("#[a] ", 10000) + "#[doc = \"" + std::string(1 << 20, 'x') + "\"] struct A(" +
           repeat("u8, ", 10000) + ");";
  Input st = make(source);
  r = parse_type_definition(st.buf);
  ASSERT_TRUE(r.definition) << r.error.text;
  // 10000 copies of `#[a]` plus the one `doc` attribute.
  EXPECT_EQ(r.definition->attrs.size(), 10001u);
  // The comma after the last `u8` ends the list without adding a field.
  EXPECT_EQ(r.definition->fields.fields.size(), 10000u);
}

// Mutated definitions: whatever comes out, the parser neither crashes nor
// throws, and every span and range it reports lies inside the input.
TEST(Parser, MutatedInputsStayInBounds) {
  // Each seed is a well-formed definition, so light damage still reaches deep into the parser.
  // Between them they cover generics, where clauses, variants, function types and invisible
  // groups.
  const std::string_view seeds[] = {
      "#[derive(A)] pub(crate) struct A<'a, T: Tr<X = u8> + ?Sized, const N: usize = 3> where T: 'a "
      "{ pub a: &'a mut [T; N], b: <T as Tr>::X, c: fn(u8, ...) -> dyn A + 'a }",
      "enum E<T> { A = size_of::<Vec<u8>>(), B(pub $(u8), (T,)), C { x: Box<dyn Fn(&u8) -> u8> } }",
      "$() struct A<T>($(pub) $(Vec<T>), [u8; { 3 }], m!(x)) where for<'a> &'a T: Tr;",
  };
  const std::string_view pieces[] = {"<",     ">",  "(",   ")",   "[",  "]",  "{",  "}",  "$(", "::",  ",",
                                     ";",     ":",  "#",   "!",   "=",  "+",  "&",  "'a", "->", "...", "pub",
                                     "where", "fn", "dyn", "for", "as", "in", "u8", "-",  "?",  "|"};
  // A fixed seed makes a failing mutant appear again on the next run.
  std::mt19937 rng(12345);
  // Counts the mutants that still parse. The range checks run for those alone, so with none the
  // test would pass without checking a single range.
  int parsed = 0;
  for (std::string_view seed : seeds) {
    for (int round = 0; round < 3000; ++round) {
      std::string s(seed);
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        // The position may equal the size, which appends a piece at the end. Erasing needs a
        // character to remove, so at that position the edit is an insertion whichever way the draw
        // goes.
        const size_t at = rng() % (s.size() + 1);
        if (rng() % 2 && at < s.size()) {
          // Removes one to six characters, or fewer near the end, where `erase` stops at the size.
          // This can cut a token in half or take away a delimiter.
          s.erase(at, 1 + rng() % 6);
        } else {
          // The spaces keep the piece from merging with its neighbours into another token.
          s.insert(at, " " + std::string(pieces[rng() % std::size(pieces)]) + " ");
        }
      }
      std::optional<Input> in = try_make(s);
      // Unbalanced delimiters and broken literals are stopped by the lexer and never reach the
      // parser.
      if (!in) continue;
      const Buffer& buf = in->buf;
      const auto size = static_cast<Span>(buf.size());
      ParseResult r = parse_type_definition(buf);
      if (!r.definition) {
        const ParseError& m = r.error;
        EXPECT_NE(m.text.size(), 0u) << s;
        EXPECT_TRUE(m.start >= kCallSite && m.start < size && m.end >= kCallSite && m.end < size) << s;
        // An error lies either at the call site with both ends or on real entries with both, in
        // source order. A mixture could not be turned into a source range.
        EXPECT_TRUE((m.start == kCallSite) == (m.end == kCallSite) && m.start <= m.end) << s;
        continue;
      }
      ++parsed;
      auto check = [&](Range range) {
        // `end` is exclusive and may equal the size. An empty range is valid and stands for a part
        // that is absent, such as a discriminant.
        EXPECT_TRUE(range.begin <= range.end && range.end <= buf.size()) << s;
        // The text is discarded. The call walks the range through `reemit` and the group matches,
        // so a range that cuts a group badly has a chance to show itself.
        show(buf, range);
      };
      for (const Field& f : r.definition->fields.fields) check(f.type);
      for (const Variant& v : r.definition->variants) {
        check(v.discriminant);
        for (const Field& f : v.fields.fields) check(f.type);
      }
    }
  }
  // Guards against a change that makes the parser reject everything, which would leave the checks
  // above without any work.
  EXPECT_GT(parsed, 0);
}

}  // namespace
}  // namespace zel
