#include "zel-expand/scan.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "support/std_types.h"

namespace zel::expand_tool {
namespace {

using Kind = Entry::Kind;

class Scanner {
 public:
  explicit Scanner(const Buffer& buf) : buf_(buf), n_(static_cast<uint32_t>(buf.size())) {}

  std::vector<FoundDefinition> run() {
    // An explicit work list of group contents instead of recursion.
    std::vector<std::pair<uint32_t, uint32_t>> work{{0, n_}};
    while (!work.empty()) {
      const auto [begin, end] = work.back();
      work.pop_back();
      scan_scope(begin, end, work);
    }
    std::sort(found_.begin(), found_.end(),
              [](const FoundDefinition& a, const FoundDefinition& b) { return a.begin < b.begin; });
    return std::move(found_);
  }

 private:
  bool is_punct(uint32_t i, uint32_t end, char c) const {
    return i < end && buf_.at(i).is(Kind::Punct) && buf_.text(i)[0] == c;
  }
  bool is_open(uint32_t i, uint32_t end, Delimiter d) const { return i < end && buf_.at(i).is_open(d); }
  bool is_open(uint32_t i, uint32_t end) const { return i < end && buf_.at(i).is(Kind::Open); }
  bool is_ident(uint32_t i, uint32_t end) const { return i < end && buf_.at(i).is(Kind::Ident); }
  // A keyword: an identifier written without `r#`.
  bool is_keyword(uint32_t i, uint32_t end, Str word) const {
    return is_ident(i, end) && !buf_.at(i).is_raw() && buf_.text(i) == word;
  }
  uint32_t after_group(uint32_t open) const { return buf_.at(open).match + 1; }
  // Keywords that a `!` may follow as negation: `if !(x) { ... }` is no macro.
  bool is_expression_keyword(uint32_t i) const {
    if (buf_.at(i).is_raw()) return false;
    static constexpr Str kWords[] = {"if",   "while", "match", "return", "break", "in",
                                     "else", "let",   "mut",   "yield",  "as"};
    const Str t = buf_.text(i);
    return std::find(std::begin(kWords), std::end(kWords), t) != std::end(kWords);
  }

  void scan_scope(uint32_t begin, uint32_t end, std::vector<std::pair<uint32_t, uint32_t>>& work) {
    uint32_t i = begin;
    while (i < end) {
      if (is_punct(i, end, '#')) {
        i = attributes_and_item(i, end);
        continue;
      }
      if (is_ident(i, end) && !is_expression_keyword(i) && is_punct(i + 1, end, '!')) {
        // `name!(...)`, `macro_rules! name { ... }`: skip the body whole.
        uint32_t k = i + 2;
        if (is_keyword(i, end, "macro_rules") && is_ident(k, end)) ++k;
        if (is_open(k, end)) {
          i = after_group(k);
          continue;
        }
        i += 2;
        continue;
      }
      if (is_open(i, end)) {
        if (buf_.at(i).match > i + 1) work.emplace_back(i + 1, buf_.at(i).match);
        i = after_group(i);
        continue;
      }
      ++i;
    }
  }

  // `i` at a `#`: takes a run of outer attributes and records the item after
  // it when it is a type definition with a derive. Returns where to go on:
  // just past the attributes, so that the item's own groups are walked too.
  uint32_t attributes_and_item(uint32_t i, uint32_t end) {
    std::vector<OuterAttribute> attrs;
    uint32_t j = i;
    while (is_punct(j, end, '#')) {
      if (is_open(j + 1, end, Delimiter::Bracket)) {
        attrs.push_back(attribute(j, j + 1));
        j = attrs.back().end;
      } else if (is_punct(j + 1, end, '!') && is_open(j + 2, end, Delimiter::Bracket)) {
        // An inner attribute belongs to the enclosing scope, not an item.
        if (!attrs.empty()) break;
        return after_group(j + 2);
      } else {
        break;
      }
    }
    if (attrs.empty()) return i + 1;
    const bool any_derive =
        std::any_of(attrs.begin(), attrs.end(), [](const OuterAttribute& a) { return a.is_derive; });
    uint32_t k = j;
    if (is_keyword(k, end, "pub")) {
      ++k;
      if (is_open(k, end, Delimiter::Parenthesis)) k = after_group(k);
    }
    const bool type_keyword = is_keyword(k, end, "struct") || is_keyword(k, end, "enum") ||
                              (is_keyword(k, end, "union") && is_ident(k + 1, end));
    if (any_derive && type_keyword) {
      FoundDefinition def;
      def.begin = i;
      def.item = j;
      def.end = item_end(k + 1, end);
      def.keyword = k;
      if (is_ident(k + 1, end)) def.name = k + 1;
      def.attrs = std::move(attrs);
      found_.push_back(std::move(def));
    }
    return j;
  }

  OuterAttribute attribute(uint32_t pound, uint32_t open) const {
    OuterAttribute a;
    a.begin = pound;
    a.end = after_group(open);
    const uint32_t close = buf_.at(open).match;
    // Exactly `derive(...)`: a path-free `derive` and one parenthesized group.
    const uint32_t p = open + 1;
    if (!is_keyword(p, close, "derive") || !is_open(p + 1, close, Delimiter::Parenthesis) ||
        after_group(p + 1) != close) {
      return a;
    }
    a.is_derive = true;
    const uint32_t list_end = buf_.at(p + 1).match;
    uint32_t q = p + 2;
    while (q < list_end) {
      // One path: [::] ident (:: ident)*, up to a `,` or the end.
      const uint32_t first = q;
      std::optional<uint32_t> last;
      bool well_formed = true;
      bool want_ident = true;
      if (is_punct(q, list_end, ':') && is_punct(q + 1, list_end, ':')) q += 2;
      while (q < list_end && !is_punct(q, list_end, ',')) {
        if (want_ident && is_ident(q, list_end)) {
          last = q;
          ++q;
          want_ident = false;
        } else if (!want_ident && is_punct(q, list_end, ':') && is_punct(q + 1, list_end, ':')) {
          q += 2;
          want_ident = true;
        } else {
          well_formed = false;
          q = is_open(q, list_end) ? after_group(q) : q + 1;
        }
      }
      if (well_formed && !want_ident && last) a.derives.push_back({first, to_std(buf_.text(*last))});
      if (q < list_end) ++q;  // the `,`
    }
    return a;
  }

  // One past the end of a struct, enum or union whose name is at `p`: its
  // `;` or its brace body, whichever comes first outside `<...>`.
  uint32_t item_end(uint32_t p, uint32_t end) const {
    uint32_t depth = 0;
    bool after_minus = false;  // `->` closes no angle bracket
    while (p < end) {
      const Entry& e = buf_.at(p);
      if (e.is(Kind::Open)) {
        if (depth == 0 && buf_.delimiter(p) == Delimiter::Brace) return after_group(p);
        p = after_group(p);
        after_minus = false;
        continue;
      }
      if (e.is(Kind::Punct)) {
        const char c = buf_.text(p)[0];
        if (c == '<') ++depth;
        if (c == '>' && !after_minus && depth > 0) --depth;
        if (c == ';' && depth == 0) return p + 1;
        after_minus = c == '-' && e.is_joint();
      } else {
        after_minus = false;
      }
      ++p;
    }
    return end;
  }

  const Buffer& buf_;
  uint32_t n_;
  std::vector<FoundDefinition> found_;
};

}  // namespace

std::vector<FoundDefinition> find_definitions(const Buffer& buf) { return Scanner(buf).run(); }

}  // namespace zel::expand_tool
