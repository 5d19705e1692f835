// Input token model: the definition as the compiler handed it over.
//
// The input is a flat array of entries; a group is an Open entry, its
// contents and a Close entry, and the Open records where its Close is. The
// index of an entry is its handle: the bridge keeps the compiler's token tree
// for every entry at the same index, so an index is both a span and a way to
// re-emit the compiler's own token.
#pragma once

#include <cstdint>
#include "base/arena.h"
#include "base/containers.h"

#include "abi/wire.h"
#include "tokens/token.h"

namespace zel {

/// Every character a punctuation token may be, `'` (a lifetime's) included.
inline constexpr Str kPunctChars = ZEL_PUNCT_CHARS;

/// One input token. `flag` holds the kind's one property: an identifier's
/// `IdentStyle`, a punctuation's `Spacing`, a group's `Delimiter`; read it
/// through the predicates.
struct Entry {
  // The values are the wire's, so entries cross the bridge with a plain cast.
  enum class Kind : uint8_t {
    Ident = ZEL_IN_IDENT,
    Punct = ZEL_IN_PUNCT,
    Literal = ZEL_IN_LITERAL,
    Open = ZEL_IN_OPEN,
    Close = ZEL_IN_CLOSE,
  };
  Kind kind = Kind::Ident;
  uint8_t flag = 0;
  // Open: index of the matching Close; Close: index of the matching Open.
  uint32_t match = 0;
  uint32_t text_off = 0;
  uint32_t text_len = 0;

  bool is(Kind k) const { return kind == k; }
  /// An identifier written with `r#`.
  bool is_raw() const { return kind == Kind::Ident && flag == static_cast<uint8_t>(IdentStyle::Raw); }
  /// A punctuation's spacing (meaningful for Punct only).
  Spacing spacing() const { return static_cast<Spacing>(flag); }
  bool is_joint() const { return kind == Kind::Punct && spacing() == Spacing::Joint; }
  /// A group's delimiter (meaningful for Open and Close only).
  Delimiter delimiter() const { return static_cast<Delimiter>(flag); }
  bool is_open(Delimiter d) const { return kind == Kind::Open && delimiter() == d; }
};

/// A validated flat input, which owns its entries and their text, and the
/// texts made while answering it.
class Buffer {
 public:
  /// Whether `count` entries over `text_len` bytes fit the model (an index
  /// travels as a 32-bit span, an offset in 32 bits); cheap enough to ask
  /// before anything is allocated for them. Returns an error text otherwise.
  static Maybe<String> check_size(size_t count, size_t text_len);

  /// Checks the sizes, kinds, flags, text ranges, that each token's own text
  /// is UTF-8, and the nesting of groups; on success fills `match` of every
  /// Open and Close. Returns an error text otherwise.
  static Maybe<String> validate(Vec<Entry>& entries, Str text);

  /// Takes entries already validated by `validate` against `text`.
  Buffer(Vec<Entry> entries, String text) : entries_(move(entries)), text_(move(text)) {}

  size_t size() const { return entries_.size(); }
  const Entry& at(size_t i) const { return entries_[i]; }
  /// Ident text without `r#`, punct character, literal source text; empty for groups.
  Str text(size_t i) const { return blob().substr(entries_[i].text_off, entries_[i].text_len); }
  Delimiter delimiter(size_t i) const { return entries_[i].delimiter(); }
  /// All the entries' texts, which `text_off` and `text_len` point into.
  Str blob() const { return text_; }
  /// One past the token tree at entry `i`: past its Close for an Open.
  uint32_t tree_end(size_t i) const {
    return entries_[i].is(Entry::Kind::Open) ? entries_[i].match + 1 : static_cast<uint32_t>(i + 1);
  }
  /// The token as written: an identifier with its `r#`, anything else its text.
  String written(size_t i) const;

  /// A copy of `text` for the tokens of this request's answer, which lives
  /// as long as the buffer: the texts the request makes (a decoded path, a
  /// message, a numbered name) go here.
  Str keep(Str text) const { return made_.keep(text); }

 private:
  Vec<Entry> entries_;
  String text_;
  mutable TextArena made_;
};

/// A half-open range [begin, end) of entry indices.
struct Range {
  uint32_t begin = 0;
  uint32_t end = 0;
  bool empty() const { return begin >= end; }
};

/// Re-emits the input tokens of `range` as they came: every complete group as
/// the compiler's group, every leaf as the compiler's token. Invisible groups
/// cut by the range edges are dropped, their contents kept, so the output
/// stays balanced whatever the range.
TokenStream reemit(const Buffer& buf, Range range);

/// A cheap, copyable position inside one group (or the whole input).
///
/// Invisible (None-delimited) groups, which the compiler makes out of
/// `macro_rules!` fragments, are transparent to every step except
/// `none_group`, which lets a parser take one as a whole.
class Cursor {
 public:
  Cursor(const Buffer& buf, uint32_t pos, uint32_t scope_end) : buf_(&buf), pos_(pos), end_(scope_end) {}
  /// A cursor over the whole buffer.
  explicit Cursor(const Buffer& buf) : buf_(&buf), pos_(0), end_(static_cast<uint32_t>(buf.size())) {}

  /// Position of the next token, after stepping into invisible groups.
  uint32_t pos() const;
  /// Raw position, before skipping anything.
  uint32_t raw_pos() const { return pos_; }
  /// The raw position past the Closes of invisible groups already entered
  /// (but before any new Open): where a range that starts here begins.
  uint32_t range_start() const;
  uint32_t scope_end() const { return end_; }
  bool eof() const { return pos() >= end_; }

  const Entry* peek() const;

  Maybe<uint32_t> ident();   // any identifier, keywords included
  bool keyword(Str word);    // a non-raw identifier with this text
  bool punct(char c);        // one punctuation character
  bool punct_joint(char c);  // joined to the next punct
  bool path_sep();           // `::`
  Maybe<uint32_t> literal();
  Maybe<uint32_t> lifetime();  // `'` joint + ident; returns the `'`
  /// A visible group of the given delimiter; returns its Open index and the
  /// cursor over its contents.
  Maybe<Pair<uint32_t, Cursor>> group(Delimiter d);
  /// An invisible group standing exactly here, without stepping into it.
  Maybe<Pair<uint32_t, Cursor>> none_group();
  /// Any one token tree (a group as a whole).
  Maybe<uint32_t> token_tree();

  bool peek_punct(char c) const;
  bool peek_punct2(char a, char b) const;  // `a` joint followed by `b`
  bool peek_keyword(Str word) const;
  bool peek_ident() const;
  bool peek_lifetime() const;
  bool peek_group(Delimiter d) const;

 private:
  const Buffer* buf_;
  uint32_t pos_;
  uint32_t end_;
};

}  // namespace zel
