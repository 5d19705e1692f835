#include "tokens/parser.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zel {
namespace {

// Token-level recursion is bounded by this: every recursive path passes an
// angle bracket (`Vec<`, `<T as`, `for<`) or a `->`, and each one counts a
// level. Group nesting is not bounded, since groups go through the work list
// instead of the C++ stack.
constexpr int kMaxDepth = 256;

// Keywords reserved in every edition: never a name, and (except the path
// keywords) never a path segment. Edition-dependent ones (`async`, `dyn`,
// `try`, ...) stay identifiers, since 2015 code may use them as names.
// Sorted, for binary search.
constexpr std::string_view kReserved[] = {
    "Self",   "_",      "abstract", "as",     "become",  "box",    "break", "const", "continue", "crate",
    "do",     "else",   "enum",     "extern", "false",   "final",  "fn",    "for",   "if",       "impl",
    "in",     "let",    "loop",     "macro",  "match",   "mod",    "move",  "mut",   "override", "priv",
    "pub",    "ref",    "return",   "self",   "static",  "struct", "super", "trait", "true",     "type",
    "typeof", "unsafe", "unsized",  "use",    "virtual", "where",  "while", "yield",
};

bool is_reserved(std::string_view word) {
  return std::binary_search(std::begin(kReserved), std::end(kReserved), word);
}

bool is_path_keyword(std::string_view word) {
  return word == "self" || word == "Self" || word == "super" || word == "crate";
}

struct Failure {
  ParseError message;
};

// A group whose contents still need checking, and what they must hold.
enum class What : uint8_t {
  Type,          // an invisible group standing for one type
  ConstOrType,   // an invisible group standing for a generic argument: a type or an expression
  TypeList,      // tuple or parenthesized type, `Fn(A, B)` arguments
  ArrayOrSlice,  // `[T]` or `[T; N]`
  FnParams,      // parameters of a function pointer type
  Bound,         // a parenthesized bound `(Trait)`
};

struct Pending {
  Cursor inner;
  What what;
};

// What a type turned out to be, as far as generic arguments care: only a
// single plain segment can be the name of an associated item binding.
enum class Shape : uint8_t { Other, Segment };

class Parser {
 public:
  explicit Parser(const Buffer& buf) : buf_(buf) {}

  ParseResult run();

 private:
  friend class DepthGuard;

  // ----- errors -----

  [[noreturn]] void fail(Span start, Span end, std::string text) {
    throw Failure{ParseError{std::move(text), start, end}};
  }
  bool at_input_end(const Cursor& c) const { return c.eof() && c.scope_end() >= buf_.size(); }
  // The offending position: the next token, the Close of the group that
  // ends here, or the call site at the end of the input.
  Span here(const Cursor& c) const {
    if (!c.eof()) return static_cast<Span>(c.pos());
    return c.scope_end() >= buf_.size() ? kCallSite : static_cast<Span>(c.scope_end());
  }
  [[noreturn]] void expected(const Cursor& c, std::string_view what) {
    std::string text = at_input_end(c) ? "unexpected end of input, expected " : "expected ";
    text += what;
    Span s = here(c);
    fail(s, s, std::move(text));
  }
  void record(Failure&& f);

  // ----- small helpers -----

  // Range from `begin` to the cursor, extended over the Closes of invisible
  // groups opened inside the range, so that a construct filling such a
  // group re-emits with the group.
  Range finish_range(uint32_t begin, const Cursor& c) const {
    uint32_t end = c.raw_pos();
    while (end < c.scope_end() && buf_.at(end).kind == Entry::Kind::Close && buf_.at(end).match >= begin)
      ++end;
    return Range{begin, std::max(begin, end)};
  }
  static bool at_none_group(const Cursor& c) {
    Cursor t = c;
    return t.none_group().has_value();
  }
  // A lifetime, written out or as a `$l:lifetime` fragment: an invisible
  // group holding nothing but the lifetime.
  static bool lifetime_or_fragment(Cursor& c) {
    Cursor t = c;
    if (auto g = t.none_group()) {
      Cursor in = g->second;
      if (!in.lifetime() || !in.eof()) return false;
      c = t;
      return true;
    }
    return c.lifetime().has_value();
  }
  static bool single_colon(const Cursor& c) { return c.peek_punct(':') && !c.peek_punct2(':', ':'); }
  static bool arrow(Cursor& c) {
    if (!c.peek_punct2('-', '>')) return false;
    c.punct('-');
    c.punct('>');
    return true;
  }
  static bool ellipsis(Cursor& c) {
    Cursor t = c;
    if (!t.punct_joint('.') || !t.punct_joint('.') || !t.punct('.')) return false;
    c = t;
    return true;
  }
  static bool peek_delimited(const Cursor& c) {
    return c.peek_group(Delimiter::Parenthesis) || c.peek_group(Delimiter::Bracket) ||
           c.peek_group(Delimiter::Brace);
  }
  bool peek_path_segment(const Cursor& c) const {
    const Entry* e = c.peek();
    if (e == nullptr || !e->is(Entry::Kind::Ident)) return false;
    if (e->is_raw()) return true;
    std::string_view t = buf_.text(c.pos());
    return !is_reserved(t) || is_path_keyword(t);
  }
  bool peek_path_start(const Cursor& c) const { return c.peek_punct2(':', ':') || peek_path_segment(c); }
  void defer(Cursor inner, What what) { pending_.push_back(Pending{inner, what}); }

  // ----- grammar -----

  void parse_definition();
  uint32_t parse_name(Cursor& c);
  void parse_outer_attrs(Cursor& c, std::vector<Attribute>* out);
  Attribute parse_attribute(uint32_t pound, uint32_t bracket, Cursor in);
  Range parse_vis(Cursor& c);
  void parse_simple_path(Cursor& c);
  void parse_generic_params(Cursor& c);
  Range parse_where(Cursor& c);
  void parse_named_fields(Cursor in, Fields& out);
  void parse_unnamed_fields(Cursor in, Fields& out);
  void parse_variants(Cursor in, std::vector<Variant>& out);
  Range parse_type_range(Cursor& c);
  Range parse_expr(Cursor& c);

  Shape parse_type(Cursor& c, bool allow_plus);
  Shape parse_path(Cursor& c);
  bool parse_path_segments(Cursor& c);
  void parse_qualified_path(Cursor& c);
  void parse_fn_pointer(Cursor& c);
  void parse_return_type(Cursor& c);
  void parse_generic_args(Cursor& c);
  void parse_generic_arg(Cursor& c);
  void parse_const_or_type(Cursor& c, bool allow_plus);
  void parse_binder(Cursor& c);
  bool can_start_bound(const Cursor& c) const;
  void parse_bounds(Cursor& c, bool allow_plus, bool need_one);
  void parse_bound(Cursor& c);
  void parse_lifetime_bounds(Cursor& c);
  void parse_precise_capture(Cursor& c);

  void process(const Pending& p);
  void parse_fn_params(Cursor c);

  const Buffer& buf_;
  std::vector<Pending> pending_;
  int depth_ = 0;
  std::optional<TypeDefinition> definition_;
  std::optional<ParseError> error_;
};

// Counts one level of token-level recursion for as long as it lives.
class DepthGuard {
 public:
  DepthGuard(Parser& p, const Cursor& c) : p_(p) {
    if (p_.depth_ >= kMaxDepth) {
      Span s = p_.here(c);
      p_.fail(s, s, "type nesting deeper than " + std::to_string(kMaxDepth) + " levels is not supported");
    }
    ++p_.depth_;
  }
  ~DepthGuard() { --p_.depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  Parser& p_;
};

// Keeps the earliest error in input order: pending groups are checked after
// the tokens around them, but the first fault in the text is the useful one.
void Parser::record(Failure&& f) {
  auto key = [](Span s) { return s == kCallSite ? UINT32_MAX : static_cast<uint32_t>(s); };
  if (!error_ || key(f.message.start) < key(error_->start)) error_ = std::move(f.message);
}

ParseResult Parser::run() {
  try {
    parse_definition();
  } catch (Failure& f) {
    depth_ = 0;
    record(std::move(f));
  }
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
      record(std::move(f));
    }
  }
  ParseResult result;
  if (error_) {
    result.error = std::move(*error_);
  } else {
    result.definition = std::move(definition_);
  }
  return result;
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
    parse_generic_params(c);
    def.generics = finish_range(begin, c);
  }

  if (def.kind == TypeDefinition::Kind::Struct && c.peek_group(Delimiter::Parenthesis)) {
    auto body = c.group(Delimiter::Parenthesis);
    parse_unnamed_fields(body->second, def.fields);
    def.where_clause = parse_where(c);
    if (!c.punct(';')) {
      expected(c, def.where_clause.empty() ? "`where` or `;` after tuple struct fields" : "`;`");
    }
  } else {
    def.where_clause = parse_where(c);
    const bool has_where = !def.where_clause.empty();
    if (auto body = c.group(Delimiter::Brace)) {
      if (def.kind == TypeDefinition::Kind::Enum) {
        parse_variants(body->second, def.variants);
      } else {
        parse_named_fields(body->second, def.fields);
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
    Span first = static_cast<Span>(c.pos());
    Span last = first;
    while (auto t = c.token_tree()) last = static_cast<Span>(*t);
    fail(first, last, "unexpected token after the definition");
  }
  definition_ = std::move(def);
}

uint32_t Parser::parse_name(Cursor& c) {
  const Entry* e = c.peek();
  if (e == nullptr || e->kind != Entry::Kind::Ident) expected(c, "identifier");
  std::string_view t = buf_.text(c.pos());
  if (!e->is_raw() && is_reserved(t)) {
    Span s = here(c);
    fail(s, s, "expected identifier, found keyword `" + std::string(t) + "`");
  }
  return *c.ident();
}

// ----- attributes -----

void Parser::parse_outer_attrs(Cursor& c, std::vector<Attribute>* out) {
  while (c.peek_punct('#')) {
    Cursor t = c;
    uint32_t pound = t.pos();
    t.punct('#');
    if (t.peek_punct('!')) {
      uint32_t last = t.pos();
      t.punct('!');
      if (t.peek_group(Delimiter::Bracket)) last = t.pos();
      fail(static_cast<Span>(pound), static_cast<Span>(last), "inner attributes are not allowed here");
    }
    auto g = t.group(Delimiter::Bracket);
    if (!g) expected(t, "`[` after `#`");
    Attribute a = parse_attribute(pound, g->first, g->second);
    if (out != nullptr) out->push_back(std::move(a));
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
  if (in.eof()) {
    a.form = Attribute::Form::Path;
  } else if (peek_delimited(in)) {
    uint32_t open = *in.token_tree();
    a.form = Attribute::Form::List;
    a.args = Range{open, buf_.at(open).match + 1};
    if (!in.eof()) {
      Span s = here(in);
      fail(s, s, "unexpected token after attribute arguments");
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
  // No visibility is an empty range that still records where one would have stood.
  if (!c.keyword("pub")) return Range{begin, begin};
  // `pub` closing an invisible group is a whole `$v:vis`: what follows is no restriction.
  uint32_t raw = c.raw_pos();
  // Needs the raw position, since `pos` would step over the Close being looked for.
  const bool fragment_ends = raw < c.scope_end() && buf_.at(raw).kind == Entry::Kind::Close;
  if (!fragment_ends && !at_none_group(c) && c.peek_group(Delimiter::Parenthesis)) {
    Cursor t = c;
    Cursor in = t.group(Delimiter::Parenthesis)->second;
    // The probe keeps `in` unmoved for the `in` test below. `pub (crate)` is a restriction only if
    // the keyword stands alone; in the tuple field `pub (crate::A)` the probe is not at its end,
    // so `c` stays before the parenthesis and the type parser gets it.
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
    // Each `::` demands another segment, so a path ending in `::` is an error.
    if (!c.path_sep()) return;
  }
}

// ----- generics and where clauses -----

// After the `<`; consumes the closing `>`.
void Parser::parse_generic_params(Cursor& c) {
  for (;;) {
    // Tested at the top of each round, which accepts both `<>` and a comma before the `>`.
    if (c.punct('>')) return;
    parse_outer_attrs(c, nullptr);
    if (c.lifetime()) {
      if (single_colon(c)) {
        c.punct(':');
        parse_lifetime_bounds(c);
      }
    } else if (c.keyword("const")) {
      parse_name(c);
      if (!single_colon(c)) expected(c, "`:` after const parameter name");
      c.punct(':');
      parse_type(c, true);
      if (c.punct('=')) parse_const_or_type(c, false);
    } else if (c.peek_ident()) {
      parse_name(c);
      if (single_colon(c)) {
        c.punct(':');
        parse_bounds(c, true, false);
      }
      if (c.punct('=')) parse_type(c, true);
    } else {
      expected(c, "a generic parameter");
    }
    if (c.punct(',')) continue;
    if (c.punct('>')) return;
    expected(c, "`,` or `>` in generic parameters");
  }
}

Range Parser::parse_where(Cursor& c) {
  // The default range is empty, while a clause that is present covers at least the word `where`;
  // callers tell the two apart by `empty()`.
  if (!c.peek_keyword("where")) return Range{};
  uint32_t begin = c.range_start();
  c.keyword("where");
  for (;;) {
    // Checked before each predicate, so a bare `where` and a trailing comma are both accepted.
    if (c.eof() || c.peek_group(Delimiter::Brace) || c.peek_punct(';')) break;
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
    if (!c.punct(',')) break;
  }
  return finish_range(begin, c);
}

// ----- bodies -----

void Parser::parse_named_fields(Cursor in, Fields& out) {
  out.form = Fields::Form::Named;
  while (!in.eof()) {
    Field f;
    parse_outer_attrs(in, &f.attrs);
    f.vis = parse_vis(in);
    f.name = parse_name(in);
    if (!single_colon(in)) expected(in, "`:` after field name");
    in.punct(':');
    f.type = parse_type_range(in);
    out.fields.push_back(std::move(f));
    if (in.eof()) break;
    if (!in.punct(',')) expected(in, "`,` or `}` after field");
  }
}

void Parser::parse_unnamed_fields(Cursor in, Fields& out) {
  out.form = Fields::Form::Unnamed;
  while (!in.eof()) {
    Field f;
    parse_outer_attrs(in, &f.attrs);
    f.vis = parse_vis(in);
    f.type = parse_type_range(in);
    out.fields.push_back(std::move(f));
    if (in.eof()) break;
    if (!in.punct(',')) expected(in, "`,` or `)` after field");
  }
}

void Parser::parse_variants(Cursor in, std::vector<Variant>& out) {
  while (!in.eof()) {
    Variant v;
    parse_outer_attrs(in, &v.attrs);
    v.vis = parse_vis(in);
    v.name = parse_name(in);
    if (auto g = in.group(Delimiter::Brace)) {
      parse_named_fields(g->second, v.fields);
    } else if (auto g = in.group(Delimiter::Parenthesis)) {
      parse_unnamed_fields(g->second, v.fields);
    } else {
      v.fields.form = Fields::Form::Unit;
    }
    if (in.punct('=')) v.discriminant = parse_expr(in);
    out.push_back(std::move(v));
    if (in.eof()) break;
    if (!in.punct(',')) expected(in, "`,` or `}` after enum variant");
  }
}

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
  // One past the last entry that belongs to the expression. It trails `p`, which may also have
  // walked over Closes of groups entered earlier.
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
      // `ch` stays 0 for a group, so punctuation on either side of it is never read as one `::<`
      // or `->`.
      p = e.match + 1;
    } else {
      if (e.kind == Entry::Kind::Punct) {
        ch = buf_.text(p)[0];
        joint = e.is_joint();
        if (ch == ',' && angle == 0) break;
        // Once inside angle brackets every `<` nests: `f::<A<B>>()` counts 1, 2, 1, 0, and a comma
        // after it ends the expression again.
        if (ch == '<' && (angle > 0 || (prev2 == ':' && joint2 && prev1 == ':'))) {
          ++angle;
        } else if (ch == '>' && angle > 0 && !(prev1 == '-' && joint1)) {
          --angle;
        }
      }
      ++p;
    }
    any = true;
    last = p;
    prev2 = prev1;
    joint2 = joint1;
    prev1 = ch;
    joint1 = joint;
  }
  if (!any) expected(c, "an expression");
  // Resumes at `last`, not `p`, so trailing Closes are left unconsumed for `finish_range` and the
  // caller to judge.
  c = Cursor(buf_, last, end);
  return finish_range(begin, c);
}

// ----- types -----

Shape Parser::parse_type(Cursor& c, bool allow_plus) {
  // Prefixes `&'a mut`, `*const`, `*mut` chain in a loop; their target takes no `+`.
  for (;;) {
    if (auto g = c.none_group()) {
      defer(g->second, What::Type);
      if (allow_plus && c.punct('+')) parse_bounds(c, true, false);
      return Shape::Other;
    }
    if (c.punct('&')) {
      lifetime_or_fragment(c);
      if (!at_none_group(c)) c.keyword("mut");
      allow_plus = false;
      continue;
    }
    if (c.punct('*')) {
      if (!c.keyword("const") && !c.keyword("mut")) expected(c, "`const` or `mut` after `*`");
      allow_plus = false;
      continue;
    }
    break;
  }

  if (auto g = c.group(Delimiter::Parenthesis)) {
    defer(g->second, What::TypeList);
    if (allow_plus && c.punct('+')) parse_bounds(c, true, false);
    return Shape::Other;
  }
  if (auto g = c.group(Delimiter::Bracket)) {
    defer(g->second, What::ArrayOrSlice);
    return Shape::Other;
  }
  if (c.punct('!') || c.keyword("_")) return Shape::Other;
  if (c.peek_keyword("fn") || c.peek_keyword("unsafe") || c.peek_keyword("extern")) {
    parse_fn_pointer(c);
    return Shape::Other;
  }
  if (c.keyword("for")) {
    parse_binder(c);
    if (c.peek_keyword("fn") || c.peek_keyword("unsafe") || c.peek_keyword("extern")) {
      parse_fn_pointer(c);
      return Shape::Other;
    }
    // A higher-ranked bare trait object: `for<'a> Fn(&'a u8)`.
    if (!peek_path_start(c)) expected(c, "`fn` or a trait after `for<...>`");
    parse_path(c);
    if (allow_plus && c.punct('+')) parse_bounds(c, true, false);
    return Shape::Other;
  }
  if (c.keyword("impl")) {
    parse_bounds(c, allow_plus, true);
    return Shape::Other;
  }
  if (c.peek_keyword("dyn")) {
    // In 2015 code `dyn` may be a type name; `dyn::x` stays a path.
    Cursor t = c;
    t.keyword("dyn");
    if (can_start_bound(t) && !t.peek_punct2(':', ':')) {
      c = t;
      parse_bounds(c, allow_plus, true);
      return Shape::Other;
    }
  }
  if (c.peek_punct('<')) {
    parse_qualified_path(c);
    return Shape::Other;
  }
  if (peek_path_start(c)) {
    Shape s = parse_path(c);
    if (c.peek_punct('!')) {
      Cursor t = c;
      t.punct('!');
      if (peek_delimited(t)) {
        t.token_tree();
        c = t;
        return Shape::Other;
      }
    }
    // A bare trait object `Trait + Send`.
    if (allow_plus && c.punct('+')) {
      parse_bounds(c, true, false);
      return Shape::Other;
    }
    return s;
  }
  expected(c, "a type");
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
  parse_generic_params(c);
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
      if (!c.eof()) {
        Span s = here(c);
        fail(s, s, "unexpected token after the type");
      }
      break;
    case What::ConstOrType: {
      // An `$e:expr` may stand for a const argument: accept any non-empty
      // content that is no type. Only this group's own tokens are read again.
      const size_t mark = pending_.size();
      try {
        parse_type(c, true);
        if (!c.eof()) throw Failure{};
      } catch (Failure&) {
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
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

}  // namespace

ParseResult parse_type_definition(const Buffer& buf) {
  Parser p(buf);
  return p.run();
}

}  // namespace zel
