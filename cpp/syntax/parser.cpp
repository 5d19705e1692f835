// The definition grammar: attributes, visibility, generics, where clauses,
// fields and variants. Types go to the type grammar's checker.
#include "syntax/parser.h"

#include "syntax/parser_internal.h"

namespace zel {
namespace parsing {

// Leaves the grammar by exception; run() catches it and records it, so no caller has to pass an
// error back.
void Parser::fail(Span start, Span end, std::initializer_list<Str> message) {
  throw Failure{ParseError{concat(message), start, end}};
}

void Parser::fail_at(const Cursor& c, std::initializer_list<Str> message) {
  Span s = kCallSite;
  if (!c.eof()) {
    // At the end of a group, scope_end() is the index of its Close, which serves as the position.
    // At the end of the whole input no such entry exists and the call site stays.
    s = static_cast<Span>(c.pos());
  } else if (c.scope_end() < buf_.size()) {
    s = static_cast<Span>(c.scope_end());
  }
  fail(s, s, message);
}

void Parser::expected(const Cursor& c, Str what) {
  // Only the outermost scope counts as end of input. Inside a group the message is the plain one,
  // placed at the closing delimiter.
  const bool at_input_end = c.eof() && c.scope_end() >= buf_.size();
  fail_at(c, {at_input_end ? "unexpected end of input, expected " : "expected ", what});
}

void Parser::too_deep(const Cursor& c) {
  fail_at(c, {"type nesting deeper than ", to_string(kMaxDepth), " levels is not supported"});
}

// Keeps the earliest error in input order: pending groups are checked after
// the tokens around them, but the first fault in the text is the useful one.
void Parser::record(Failure&& f) {
  // The call site sorts after every real position, so an error at the end of input gives way to
  // one inside a group. The comparison is strict: on a tie the error recorded first stays.
  auto key = [](Span s) { return s == kCallSite ? UINT32_MAX : static_cast<uint32_t>(s); };
  if (!error_ || key(f.message.start) < key(error_->start)) error_ = move(f.message);
}

ParseResult Parser::run() {
  try {
    parse_definition();
  } catch (Failure& f) {
    depth_ = 0;
    record(move(f));
  }
  // Runs even after the definition failed, because a group deferred before that point may hold an
  // earlier fault. process() can push further groups, hence the copy taken before pop_back and the
  // test for emptiness on each round.
  while (!pending_.empty()) {
    Pending p = pending_.back();
    pending_.pop_back();
    // A group wholly after the error found so far cannot hold an earlier one.
    if (error_ && error_->start != kCallSite && p.inner.raw_pos() > static_cast<uint32_t>(error_->start))
      continue;
    try {
      process(p);
    } catch (Failure& f) {
      depth_ = 0;
      record(move(f));
    }
  }
  ParseResult result;
  // An error in any group withholds the definition, even when parse_definition() itself completed.
  if (error_) {
    result.error = move(*error_);
  } else {
    result.definition = move(definition_);
  }
  return result;
}

// Only a Close whose Open lies at or after `begin` is taken in. With an invisible group at entries
// 5 to 7 and the cursor at 7, begin 5 gives [5, 8), while begin 6 stops at [6, 7) because the
// group was opened outside the range.
Range Parser::finish_range(uint32_t begin, const Cursor& c) const {
  uint32_t end = c.raw_pos();
  while (end < c.scope_end() && buf_.at(end).kind == Entry::Kind::Close && buf_.at(end).match >= begin) ++end;
  return Range{begin, end > begin ? end : begin};
}

// ----- definition -----

void Parser::parse_definition() {
  Cursor c(buf_);
  TypeDefinition def;
  parse_outer_attrs(c, &def.attrs);
  def.vis = parse_vis(c);
  if (c.peek_keyword("struct")) {
    def.kind = TypeDefinition::Kind::Struct;
  } else if (c.peek_keyword("enum")) {
    def.kind = TypeDefinition::Kind::Enum;
  } else if (c.peek_keyword("union")) {
    def.kind = TypeDefinition::Kind::Union;
  } else {
    expected(c, "one of `struct`, `enum` or `union`");
  }
  def.keyword = *c.ident();
  def.name = parse_name(c);

  if (c.peek_punct('<')) {
    uint32_t begin = c.range_start();
    c.punct('<');
    parse_generic_params(c, &def.params);
    def.generics = finish_range(begin, c);
  }

  // A tuple struct has its where clause after the body and must end in `;`; the other forms have
  // it before the body. An enum or union followed by `(` takes the else branch and fails there.
  if (def.kind == TypeDefinition::Kind::Struct && c.peek_group(Delimiter::Parenthesis)) {
    auto body = c.group(Delimiter::Parenthesis);
    parse_fields(body->second, Fields::Form::Unnamed, def.fields);
    def.where_clause = parse_where(c, def.predicates);
    if (!c.punct(';')) {
      expected(c, def.where_clause.empty() ? "`where` or `;` after tuple struct fields" : "`;`");
    }
  } else {
    def.where_clause = parse_where(c, def.predicates);
    // Once a where clause was read, the messages below no longer offer `where` as a possible
    // continuation.
    const bool has_where = !def.where_clause.empty();
    if (auto body = c.group(Delimiter::Brace)) {
      if (def.kind == TypeDefinition::Kind::Enum) {
        parse_variants(body->second, def.variants);
      } else {
        parse_fields(body->second, Fields::Form::Named, def.fields);
      }
    } else if (def.kind == TypeDefinition::Kind::Struct && c.punct(';')) {
      def.fields.form = Fields::Form::Unit;
    } else if (def.kind == TypeDefinition::Kind::Struct) {
      expected(c, has_where ? "`{` or `;`" : "one of `where`, `{`, `(` or `;`");
    } else {
      expected(c, has_where ? "`{`" : "`where` or `{`");
    }
  }

  if (!c.eof()) {
    // The error spans everything left over, from the first token to the start of the last token
    // tree.
    Span first = static_cast<Span>(c.pos());
    Span last = first;
    while (auto t = c.token_tree()) last = static_cast<Span>(*t);
    fail(first, last, {"unexpected token after the definition"});
  }
  // Stored only here, so a throw at any earlier step leaves definition_ empty.
  definition_ = move(def);
}

uint32_t Parser::parse_name(Cursor& c) {
  const Entry* e = c.peek();
  if (e == nullptr || e->kind != Entry::Kind::Ident) expected(c, "identifier");
  Str t = buf_.text(c.pos());
  // A raw identifier such as `r#struct` passes, since only the unprefixed spelling is a keyword.
  if (!e->is_raw() && is_reserved_word(t)) {
    fail_at(c, {"expected identifier, found keyword `", t, "`"});
  }
  return *c.ident();
}

// ----- attributes -----

void Parser::parse_outer_attrs(Cursor& c, Vec<Attribute>* out) {
  while (c.peek_punct('#')) {
    // Works on a copy, and `c` moves on only once the whole attribute has been parsed, so a
    // failure points into the attribute.
    Cursor t = c;
    uint32_t pound = t.pos();
    t.punct('#');
    if (t.peek_punct('!')) {
      uint32_t last = t.pos();
      t.punct('!');
      if (t.peek_group(Delimiter::Bracket)) last = t.pos();
      fail(static_cast<Span>(pound), static_cast<Span>(last), {"inner attributes are not allowed here"});
    }
    auto g = t.group(Delimiter::Bracket);
    if (!g) expected(t, "`[` after `#`");
    Attribute a = parse_attribute(pound, g->first, g->second);
    if (out != nullptr) out->push_back(move(a));
    c = t;
  }
}

Attribute Parser::parse_attribute(uint32_t pound, uint32_t bracket, Cursor in) {
  Attribute a;
  a.pound = pound;
  a.bracket = bracket;
  a.leading_colons = in.path_sep();
  for (;;) {
    auto id = in.ident();
    if (!id) expected(in, "identifier");
    a.path.push_back(*id);
    if (!in.path_sep()) break;
  }
  // `#[a]` is Path, `#[a(b)]` is List with the delimiters inside args, and `#[a = b]` is
  // NameValue. The contents of a list or value are not checked here.
  if (in.eof()) {
    a.form = Attribute::Form::Path;
  } else if (peek_delimited(in)) {
    uint32_t open = *in.token_tree();
    a.form = Attribute::Form::List;
    a.args = Range{open, buf_.tree_end(open)};
    if (!in.eof()) {
      fail_at(in, {"unexpected token after attribute arguments"});
    }
  } else if (in.punct('=')) {
    uint32_t begin = in.range_start();
    if (in.eof()) expected(in, "a value after `=`");
    a.form = Attribute::Form::NameValue;
    a.args = Range{begin, in.scope_end()};
  } else {
    expected(in, "`=`, a delimited group or `]` after the attribute path");
  }
  return a;
}

// ----- visibility -----

Range Parser::parse_vis(Cursor& c) {
  // An empty `$v:vis` arrives as an empty invisible group: inherited.
  for (;;) {
    Cursor t = c;
    auto g = t.none_group();
    if (!g || !g->second.eof()) break;
    c = t;
  }
  uint32_t begin = c.range_start();
  // Without `pub` the range is empty but still placed at the next token.
  if (!c.keyword("pub")) return Range{begin, begin};
  // `pub` closing an invisible group is a whole `$v:vis`: what follows is no restriction.
  uint32_t raw = c.raw_pos();
  const bool fragment_ends = raw < c.scope_end() && buf_.at(raw).kind == Entry::Kind::Close;
  if (!fragment_ends && !at_none_group(c) && c.peek_group(Delimiter::Parenthesis)) {
    // A parenthesis after `pub` may also begin a tuple field's type. `pub (crate)` is a
    // restriction because the keyword stands alone, while in `pub (crate::A, B)` the probe is not
    // at its end, so `c` stays before the parenthesis and the type parser reads it.
    Cursor t = c;
    Cursor in = t.group(Delimiter::Parenthesis)->second;
    Cursor probe = in;
    if ((probe.keyword("crate") || probe.keyword("self") || probe.keyword("super")) && probe.eof()) {
      c = t;
    } else if (in.keyword("in")) {
      parse_simple_path(in);
      if (!in.eof()) expected(in, "`)` after the visibility path");
      c = t;
    }
    // Anything else is a parenthesized or tuple type after a plain `pub`.
  }
  return finish_range(begin, c);
}

void Parser::parse_simple_path(Cursor& c) {
  c.path_sep();
  for (;;) {
    if (!peek_path_segment(c)) expected(c, "identifier");
    c.ident();
    if (!c.path_sep()) return;
  }
}

// ----- generics and where clauses -----

// After the `<`; consumes the closing `>`. `out`, when given, takes the parameters.
void Parser::parse_generic_params(Cursor& c, Vec<GenericParam>* out) {
  for (;;) {
    // Accepts an empty `<>` and, on a later round, the `>` after a trailing comma.
    if (c.punct('>')) return;
    GenericParam param;
    const uint32_t begin = c.range_start();
    parse_outer_attrs(c, nullptr);
    // Taken after the attributes, which belong to decl but not to name.
    uint32_t name = c.range_start();
    if (c.lifetime()) {
      param.kind = GenericParam::Kind::Lifetime;
      param.name = finish_range(name, c);
      if (single_colon(c)) {
        c.punct(':');
        parse_lifetime_bounds(c);
      }
    } else if (c.keyword("const")) {
      param.kind = GenericParam::Kind::Const;
      name = c.range_start();
      parse_name(c);
      param.name = finish_range(name, c);
      if (!single_colon(c)) expected(c, "`:` after const parameter name");
      c.punct(':');
      parse_type(c, true);
    } else if (c.peek_ident()) {
      param.kind = GenericParam::Kind::Type;
      parse_name(c);
      param.name = finish_range(name, c);
      if (single_colon(c)) {
        c.punct(':');
        parse_bounds(c, true, false);
      }
    } else {
      expected(c, "a generic parameter");
    }
    // Must be taken before the default is consumed. For `T: Copy = u8`, decl is `T: Copy`, name is
    // `T` and default_value is `u8`.
    param.decl = finish_range(begin, c);
    // A lifetime takes no default: its `=` is the error below.
    if (param.kind != GenericParam::Kind::Lifetime && c.punct('=')) {
      const uint32_t value = c.range_start();
      if (param.kind == GenericParam::Kind::Const) {
        parse_const_or_type(c, false);
      } else {
        parse_type(c, true);
      }
      param.default_value = finish_range(value, c);
    }
    if (out != nullptr) out->push_back(move(param));
    if (c.punct(',')) continue;
    if (c.punct('>')) return;
    expected(c, "`,` or `>` in generic parameters");
  }
}

Range Parser::parse_where(Cursor& c, Vec<Range>& predicates) {
  if (!c.peek_keyword("where")) return Range{};
  uint32_t begin = c.range_start();
  c.keyword("where");
  for (;;) {
    // Tested before each predicate, so a bare `where` and a trailing comma are both accepted.
    if (c.eof() || c.peek_group(Delimiter::Brace) || c.peek_punct(';')) break;
    const uint32_t predicate = c.range_start();
    if (c.lifetime()) {
      if (!single_colon(c)) expected(c, "`:` after lifetime in where clause");
      c.punct(':');
      parse_lifetime_bounds(c);
    } else {
      if (c.keyword("for")) parse_binder(c);
      parse_type(c, false);
      if (!single_colon(c)) expected(c, "`:` after type in where clause");
      c.punct(':');
      parse_bounds(c, true, false);
    }
    // Recorded before the comma is consumed, which keeps it out of the predicate, while the
    // clause's range returned at the end includes it.
    predicates.push_back(finish_range(predicate, c));
    if (!c.punct(',')) break;
  }
  return finish_range(begin, c);
}

// ----- bodies -----

// `{ name: Type, ... }` (Named) or `(Type, ...)` (Unnamed).
void Parser::parse_fields(Cursor in, Fields::Form form, Fields& out) {
  const bool named = form == Fields::Form::Named;
  out.form = form;
  // An empty body yields no fields, and a trailing comma ends the loop here.
  while (!in.eof()) {
    Field f;
    parse_outer_attrs(in, &f.attrs);
    f.vis = parse_vis(in);
    if (named) {
      f.name = parse_name(in);
      if (!single_colon(in)) expected(in, "`:` after field name");
      in.punct(':');
    }
    f.type = parse_type_range(in);
    out.fields.push_back(move(f));
    if (in.eof()) break;
    if (!in.punct(',')) expected(in, named ? "`,` or `}` after field" : "`,` or `)` after field");
  }
}

void Parser::parse_variants(Cursor in, Vec<Variant>& out) {
  while (!in.eof()) {
    Variant v;
    parse_outer_attrs(in, &v.attrs);
    v.vis = parse_vis(in);
    v.name = parse_name(in);
    if (auto g = in.group(Delimiter::Brace)) {
      parse_fields(g->second, Fields::Form::Named, v.fields);
    } else if (auto g = in.group(Delimiter::Parenthesis)) {
      parse_fields(g->second, Fields::Form::Unnamed, v.fields);
    } else {
      v.fields.form = Fields::Form::Unit;
    }
    // Read after any form of variant, so one with fields may carry a discriminant too.
    if (in.punct('=')) v.discriminant = parse_expr(in);
    out.push_back(move(v));
    if (in.eof()) break;
    if (!in.punct(',')) expected(in, "`,` or `}` after enum variant");
  }
}

// Groups inside the type are only deferred at this point, so a returned range may still prove
// faulty when run() works through the pending list.
Range Parser::parse_type_range(Cursor& c) {
  uint32_t begin = c.range_start();
  parse_type(c, true);
  return finish_range(begin, c);
}

// An expression is not checked: it runs to a top-level `,` or the end of the
// scope, groups taken whole (invisible ones too: an `$e:expr` may hold a
// closure with commas). Only `::<` opens angle brackets, so the comma in
// `size_of::<HashMap<K, V>>()` stays inside while `a < b` is an operator.
Range Parser::parse_expr(Cursor& c) {
  const uint32_t begin = c.range_start();
  const uint32_t end = c.scope_end();
  uint32_t p = c.raw_pos();
  uint32_t last = begin;
  uint32_t angle = 0;
  bool any = false;
  // The two previous puncts as (character, joint), for `::<` and `->`.
  char prev1 = 0, prev2 = 0;
  bool joint1 = false, joint2 = false;
  while (p < end) {
    const Entry& e = buf_.at(p);
    if (e.kind == Entry::Kind::Close) {
      ++p;  // leaves an invisible group entered before the expression
      continue;
    }
    char ch = 0;
    bool joint = false;
    if (e.kind == Entry::Kind::Open) {
      // Jumps past the matching Close. `ch` stays 0, so a group also breaks up a `::<` or `->`
      // sequence.
      p = e.match + 1;
    } else {
      if (e.kind == Entry::Kind::Punct) {
        ch = buf_.text(p)[0];
        joint = e.is_joint();
        if (ch == ',' && angle == 0) break;
        // In `size_of::<HashMap<K, V>>()` the first `<` follows a joint `::` and gives depth 1,
        // the nested one 2; the comma is passed over at depth 2, and the two `>` bring it back to
        // 0.
        if (ch == '<' && (angle > 0 || (prev2 == ':' && joint2 && prev1 == ':'))) {
          ++angle;
        } else if (ch == '>' && angle > 0 && !(prev1 == '-' && joint1)) {
          // The `>` of an arrow is excluded above, so `::<fn() -> u8>` closes at its last `>`.
          --angle;
        }
      }
      ++p;
    }
    any = true;
    // Not advanced over a Close, so the cursor ends right after the last real token;
    // finish_range() then adds the Closes of groups opened within the expression.
    last = p;
    prev2 = prev1;
    joint2 = joint1;
    prev1 = ch;
    joint1 = joint;
  }
  // Also reached when a `,` comes first, as in `A = , B`.
  if (!any) expected(c, "an expression");
  c = Cursor(buf_, last, end);
  return finish_range(begin, c);
}

}  // namespace parsing

// The result refers to tokens by entry index and range, so it has meaning only together with the
// same buffer.
ParseResult parse_type_definition(const Buffer& buf) {
  parsing::Parser p(buf);
  return p.run();
}

}  // namespace zel
