// The type grammar, checked rather than built: a field's type is kept as
// its range of input tokens, and the checker only says whether it is one.
// Groups are deferred to the work list, so group depth never recurses.
#include "syntax/parser_internal.h"

namespace zel::parsing {

namespace {

bool is_path_keyword(Str word) {
  return word == "self" || word == "Self" || word == "super" || word == "crate";
}

}  // namespace

// ----- small helpers -----

bool Parser::at_none_group(const Cursor& c) {
  Cursor t = c;
  return t.none_group().has_value();
}

bool Parser::lifetime_or_fragment(Cursor& c) {
  Cursor t = c;
  if (auto g = t.none_group()) {
    Cursor in = g->second;
    if (!in.lifetime() || !in.eof()) return false;
    c = t;
    return true;
  }
  return c.lifetime().has_value();
}

bool Parser::single_colon(const Cursor& c) { return c.peek_punct(':') && !c.peek_punct2(':', ':'); }

bool Parser::arrow(Cursor& c) {
  if (!c.peek_punct2('-', '>')) return false;
  c.punct('-');
  c.punct('>');
  return true;
}

bool Parser::ellipsis(Cursor& c) {
  Cursor t = c;
  if (!t.punct_joint('.') || !t.punct_joint('.') || !t.punct('.')) return false;
  c = t;
  return true;
}

bool Parser::peek_delimited(const Cursor& c) {
  return c.peek_group(Delimiter::Parenthesis) || c.peek_group(Delimiter::Bracket) ||
         c.peek_group(Delimiter::Brace);
}

bool Parser::peek_path_segment(const Cursor& c) const {
  const Entry* e = c.peek();
  if (e == nullptr || !e->is(Entry::Kind::Ident)) return false;
  if (e->is_raw()) return true;
  Str t = buf_.text(c.pos());
  return !is_reserved_word(t) || is_path_keyword(t);
}

bool Parser::peek_path_start(const Cursor& c) const {
  return c.peek_punct2(':', ':') || peek_path_segment(c);
}

bool Parser::peek_fn_pointer(const Cursor& c) {
  return c.peek_keyword("fn") || c.peek_keyword("unsafe") || c.peek_keyword("extern");
}

void Parser::defer(Cursor inner, What what) { pending_.push_back(Pending{inner, what}); }

// ----- types -----

Shape Parser::parse_type(Cursor& c, bool allow_plus) {
  // Prefixes `&'a mut`, `*const`, `*mut` chain; their target takes no `+`.
  // An invisible group is looked at first: the cursor would step into it.
  while (!at_none_group(c) && parse_pointer_prefix(c)) allow_plus = false;
  if (auto g = c.none_group()) {
    defer(g->second, What::Type);
    parse_trailing_bounds(c, allow_plus);
    return Shape::Other;
  }
  if (auto g = c.group(Delimiter::Parenthesis)) {
    defer(g->second, What::TypeList);
    parse_trailing_bounds(c, allow_plus);
    return Shape::Other;
  }
  if (auto g = c.group(Delimiter::Bracket)) {
    defer(g->second, What::ArrayOrSlice);
    return Shape::Other;
  }
  if (c.punct('!') || c.keyword("_")) return Shape::Other;
  if (parse_keyword_type(c, allow_plus)) return Shape::Other;
  if (c.peek_punct('<')) {
    parse_qualified_path(c);
    return Shape::Other;
  }
  if (peek_path_start(c)) return parse_path_type(c, allow_plus);
  expected(c, "a type");
}

bool Parser::parse_pointer_prefix(Cursor& c) {
  if (c.punct('&')) {
    lifetime_or_fragment(c);
    if (!at_none_group(c)) c.keyword("mut");
    return true;
  }
  if (c.punct('*')) {
    if (!c.keyword("const") && !c.keyword("mut")) expected(c, "`const` or `mut` after `*`");
    return true;
  }
  return false;
}

// `+ Bound ...` after a type that may take it (a bare trait object).
bool Parser::parse_trailing_bounds(Cursor& c, bool allow_plus) {
  if (!allow_plus || !c.punct('+')) return false;
  parse_bounds(c, true, false);
  return true;
}

// The types that begin with a keyword: function pointers, `for<...>`,
// `impl Trait` and `dyn Trait`. Returns false, consuming nothing, for none.
bool Parser::parse_keyword_type(Cursor& c, bool allow_plus) {
  if (peek_fn_pointer(c)) {
    parse_fn_pointer(c);
    return true;
  }
  if (c.keyword("for")) {
    parse_binder(c);
    if (peek_fn_pointer(c)) {
      parse_fn_pointer(c);
      return true;
    }
    // A higher-ranked bare trait object: `for<'a> Fn(&'a u8)`.
    if (!peek_path_start(c)) expected(c, "`fn` or a trait after `for<...>`");
    parse_path(c);
    parse_trailing_bounds(c, allow_plus);
    return true;
  }
  if (c.keyword("impl")) {
    parse_bounds(c, allow_plus, true);
    return true;
  }
  if (c.peek_keyword("dyn")) {
    // In 2015 code `dyn` may be a type name; `dyn::x` stays a path.
    Cursor t = c;
    t.keyword("dyn");
    if (can_start_bound(t) && !t.peek_punct2(':', ':')) {
      c = t;
      parse_bounds(c, allow_plus, true);
      return true;
    }
  }
  return false;
}

// A path, a macro call in type position (`m!(...)`), or a bare trait object.
Shape Parser::parse_path_type(Cursor& c, bool allow_plus) {
  const Shape s = parse_path(c);
  if (c.peek_punct('!')) {
    Cursor t = c;
    t.punct('!');
    if (peek_delimited(t)) {
      t.token_tree();
      c = t;
      return Shape::Other;
    }
  }
  return parse_trailing_bounds(c, allow_plus) ? Shape::Other : s;
}

Shape Parser::parse_path(Cursor& c) {
  const bool leading = c.path_sep();
  const bool plain = parse_path_segments(c);
  return !leading && plain ? Shape::Segment : Shape::Other;
}

// Returns whether the path was one segment without `(...)` sugar.
bool Parser::parse_path_segments(Cursor& c) {
  bool plain = true;
  for (int n = 1;; ++n) {
    if (!peek_path_segment(c)) expected(c, "identifier");
    c.ident();
    Cursor t = c;
    const bool sep = t.path_sep();
    if (t.punct('<')) {
      c = t;
      parse_generic_args(c);
    } else if (auto g = t.group(Delimiter::Parenthesis)) {
      // `Fn(A, B) -> C`
      c = t;
      plain = false;
      defer(g->second, What::TypeList);
      if (arrow(c)) parse_return_type(c);
    } else if (sep) {
      c = t;
      plain = false;
      continue;
    }
    if (!c.path_sep()) return plain && n == 1;
    plain = false;
  }
}

void Parser::parse_qualified_path(Cursor& c) {
  DepthGuard guard(*this, c);
  c.punct('<');
  parse_type(c, true);
  if (c.keyword("as")) {
    if (!peek_path_start(c)) expected(c, "a trait path after `as`");
    parse_path(c);
  }
  if (!c.punct('>')) expected(c, "`as` or `>` in qualified path");
  if (!c.path_sep()) expected(c, "`::` after qualified path");
  parse_path_segments(c);
}

void Parser::parse_fn_pointer(Cursor& c) {
  c.keyword("unsafe");
  if (c.keyword("extern")) c.literal();
  if (!c.keyword("fn")) expected(c, "`fn`");
  auto g = c.group(Delimiter::Parenthesis);
  if (!g) expected(c, "`(` after `fn`");
  defer(g->second, What::FnParams);
  if (arrow(c)) parse_return_type(c);
}

// After `->`; the type takes no `+`, which belongs to the bounds around.
void Parser::parse_return_type(Cursor& c) {
  DepthGuard guard(*this, c);
  parse_type(c, false);
}

// After the `<`; consumes the closing `>`.
void Parser::parse_generic_args(Cursor& c) {
  DepthGuard guard(*this, c);
  for (;;) {
    if (c.punct('>')) return;
    parse_generic_arg(c);
    if (c.punct(',')) continue;
    if (c.punct('>')) return;
    expected(c, "`,` or `>` in generic arguments");
  }
}

void Parser::parse_generic_arg(Cursor& c) {
  if (auto g = c.none_group()) {
    defer(g->second, What::ConstOrType);
    return;
  }
  if (c.lifetime() || c.literal() || c.keyword("true") || c.keyword("false") || c.group(Delimiter::Brace))
    return;
  if (c.punct('-')) {
    if (!c.literal()) expected(c, "a literal after `-`");
    return;
  }
  if (parse_type(c, true) != Shape::Segment) return;
  if (c.punct('=')) {
    parse_const_or_type(c, true);  // `Item = u8`
  } else if (single_colon(c)) {
    c.punct(':');
    parse_bounds(c, true, false);  // `Item: Bound`
  }
}

// A const parameter default or an associated binding's value.
void Parser::parse_const_or_type(Cursor& c, bool allow_plus) {
  if (auto g = c.none_group()) {
    defer(g->second, What::ConstOrType);
    return;
  }
  if (c.literal() || c.keyword("true") || c.keyword("false") || c.group(Delimiter::Brace)) return;
  if (c.punct('-')) {
    if (!c.literal()) expected(c, "a literal after `-`");
    return;
  }
  parse_type(c, allow_plus);
}

// After `for`: `<'a, 'b>`.
void Parser::parse_binder(Cursor& c) {
  DepthGuard guard(*this, c);
  if (!c.punct('<')) expected(c, "`<` after `for`");
  parse_generic_params(c, nullptr);
}

bool Parser::can_start_bound(const Cursor& c) const {
  if (c.peek_lifetime() || c.peek_punct('?') || c.peek_group(Delimiter::Parenthesis)) return true;
  if (c.peek_keyword("for") || c.peek_keyword("use")) return true;
  return peek_path_start(c);
}

void Parser::parse_bounds(Cursor& c, bool allow_plus, bool need_one) {
  bool any = false;
  for (;;) {
    if (!can_start_bound(c)) {
      if (!any && need_one) expected(c, "a trait bound");
      return;
    }
    parse_bound(c);
    any = true;
    if (!allow_plus || !c.punct('+')) return;
  }
}

void Parser::parse_bound(Cursor& c) {
  if (c.lifetime()) return;
  if (auto g = c.group(Delimiter::Parenthesis)) {
    defer(g->second, What::Bound);
    return;
  }
  if (c.keyword("use")) {
    parse_precise_capture(c);
    return;
  }
  c.punct('?');
  if (c.keyword("for")) parse_binder(c);
  if (!peek_path_start(c)) expected(c, "a trait bound");
  parse_path(c);
}

void Parser::parse_lifetime_bounds(Cursor& c) {
  while (c.lifetime()) {
    if (!c.punct('+')) return;
  }
}

// `use<'a, T>` after `impl Trait +`.
void Parser::parse_precise_capture(Cursor& c) {
  if (!c.punct('<')) expected(c, "`<` after `use`");
  for (;;) {
    if (c.punct('>')) return;
    if (!c.lifetime() && !c.ident()) expected(c, "a lifetime or identifier");
    if (c.punct(',')) continue;
    if (c.punct('>')) return;
    expected(c, "`,` or `>`");
  }
}

// ----- pending groups -----

void Parser::process(const Pending& p) {
  Cursor c = p.inner;
  switch (p.what) {
    case What::Type:
      parse_type(c, true);
      if (!c.eof()) fail_at(c, {"unexpected token after the type"});
      break;
    case What::ConstOrType: {
      // An `$e:expr` may stand for a const argument: accept any non-empty
      // content that is no type. Only this group's own tokens are read again.
      const size_t mark = pending_.size();
      try {
        parse_type(c, true);
        if (!c.eof()) throw Failure{};
      } catch (Failure&) {
        pending_.truncate(mark);
        if (p.inner.eof()) expected(p.inner, "a generic argument");
      }
      break;
    }
    case What::TypeList:
      while (!c.eof()) {
        parse_type(c, true);
        if (c.eof()) break;
        if (!c.punct(',')) expected(c, "`,` or `)`");
      }
      break;
    case What::ArrayOrSlice:
      parse_type(c, true);
      if (c.eof()) break;
      if (!c.punct(';')) expected(c, "`;` or `]`");
      parse_expr(c);
      if (!c.eof()) expected(c, "`]`");
      break;
    case What::FnParams: parse_fn_params(c); break;
    case What::Bound:
      parse_bound(c);
      if (!c.eof()) expected(c, "`)`");
      break;
  }
}

void Parser::parse_fn_params(Cursor c) {
  while (!c.eof()) {
    parse_outer_attrs(c, nullptr);
    if (!ellipsis(c)) {
      // A name, possibly a pattern the compiler rejects later: `x:`, `_:`, `mut x:`, `&x:`.
      Cursor t = c;
      if (!t.keyword("mut") && t.punct('&')) t.punct('&');
      if (t.ident() && single_colon(t)) {
        t.punct(':');
        c = t;
      }
      if (!ellipsis(c)) parse_type(c, true);
    }
    if (c.eof()) break;
    if (!c.punct(',')) expected(c, "`,` or `)` in function parameters");
  }
}

}  // namespace zel::parsing
