// The parser's shared state, for its two halves: the definition grammar
// (parser.cpp) and the checker of the type grammar (type_grammar.cpp).
// Private to those two files.
#pragma once

#include <cstdint>
#include "base/containers.h"

#include "base/cold.h"
#include "syntax/parser.h"
#include "tokens/ident.h"

namespace zel::parsing {

// Token-level recursion is bounded by this: every recursive path passes an
// angle bracket (`Vec<`, `<T as`, `for<`) or a `->`, and each one counts a
// level. Group nesting is not bounded, since groups go through the work list
// instead of the C++ stack.
inline constexpr int kMaxDepth = 256;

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

  // Out of line, with the message in pieces joined only there: the checks
  // that may fail then carry no string code.
  [[noreturn]] ZEL_COLD void fail(Span start, Span end, std::initializer_list<Str> message);
  // At the offending position: the next token, the Close of the group that
  // ends here, or the call site at the end of the input.
  [[noreturn]] ZEL_COLD void fail_at(const Cursor& c, std::initializer_list<Str> message);
  [[noreturn]] ZEL_COLD void expected(const Cursor& c, Str what);
  [[noreturn]] ZEL_COLD void too_deep(const Cursor& c);
  void record(Failure&& f);

  // ----- small helpers -----

  // Range from `begin` to the cursor, extended over the Closes of invisible
  // groups opened inside the range, so that a construct filling such a
  // group re-emits with the group.
  Range finish_range(uint32_t begin, const Cursor& c) const;
  static bool at_none_group(const Cursor& c);
  // A lifetime, written out or as a `$l:lifetime` fragment: an invisible
  // group holding nothing but the lifetime.
  static bool lifetime_or_fragment(Cursor& c);
  static bool single_colon(const Cursor& c);
  static bool arrow(Cursor& c);     // `->`
  static bool ellipsis(Cursor& c);  // `...`
  static bool peek_delimited(const Cursor& c);
  bool peek_path_segment(const Cursor& c) const;
  bool peek_path_start(const Cursor& c) const;
  static bool peek_fn_pointer(const Cursor& c);
  void defer(Cursor inner, What what);

  // ----- grammar -----

  void parse_definition();
  uint32_t parse_name(Cursor& c);
  void parse_outer_attrs(Cursor& c, Vec<Attribute>* out);
  Attribute parse_attribute(uint32_t pound, uint32_t bracket, Cursor in);
  Range parse_vis(Cursor& c);
  void parse_simple_path(Cursor& c);
  void parse_generic_params(Cursor& c, Vec<GenericParam>* out);
  Range parse_where(Cursor& c, Vec<Range>& predicates);
  void parse_fields(Cursor in, Fields::Form form, Fields& out);
  void parse_variants(Cursor in, Vec<Variant>& out);
  Range parse_type_range(Cursor& c);
  Range parse_expr(Cursor& c);

  Shape parse_type(Cursor& c, bool allow_plus);
  bool parse_pointer_prefix(Cursor& c);
  bool parse_trailing_bounds(Cursor& c, bool allow_plus);
  bool parse_keyword_type(Cursor& c, bool allow_plus);
  Shape parse_path_type(Cursor& c, bool allow_plus);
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
  Vec<Pending> pending_;
  int depth_ = 0;
  Maybe<TypeDefinition> definition_;
  Maybe<ParseError> error_;
};

// Counts one level of token-level recursion for as long as it lives.
class DepthGuard {
 public:
  DepthGuard(Parser& p, const Cursor& c) : p_(p) {
    if (p_.depth_ >= kMaxDepth) p_.too_deep(c);
    ++p_.depth_;
  }
  ~DepthGuard() { --p_.depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  Parser& p_;
};

}  // namespace zel::parsing
