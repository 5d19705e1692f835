/*
 * Lays out generated tokens as readable Rust without rustfmt, and dumps raw token buffers one
 * entry per line. For the layout, a Flattener first turns the stream into a plain token list,
 * copying in whatever the stream refers to in the derive's input. Pretty then walks that list
 * once, choosing spaces from the neighbouring tokens and line breaks from the enclosing groups. It
 * does not parse: whether `<`, `|` or `&` is an operator is judged from nearby tokens and from the
 * roles recorded for earlier ones.
 */
#include "zel-expand/format.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "support/std_types.h"
#include "tokens/literal.h"

namespace zel::expand_tool {
namespace {

// One token of the stream with `Input` tokens resolved and invisible groups
// flattened away.
struct Tok {
  enum class Kind : uint8_t { Ident, Punct, Literal, Open, Close };
  Kind kind = Kind::Ident;
  // For punctuation: the next token follows without a gap, as after the first `:` of `::`.
  bool joint = false;
  bool keyword = false;  // an identifier written without `r#` that is a keyword
  Delimiter delim = Delimiter::Parenthesis;
  // Empty for Open and Close, whose character comes from `delim`. A raw identifier keeps its `r#`.
  std::string text;
};

// Words missing from this list, such as `self`, `Self` and `true`, count as plain identifiers.
// That suits the spacing, as they end an operand: the `-` in `self - 1` is binary, while the one
// in `return -1` is a prefix.
bool is_keyword(std::string_view t) {
  static constexpr std::string_view kWords[] = {
      "as",     "break", "const", "continue", "crate",  "dyn",    "else",   "enum",  "extern",
      "fn",     "for",   "if",    "impl",     "in",     "let",    "loop",   "match", "mod",
      "move",   "mut",   "pub",   "ref",      "return", "static", "struct", "trait", "type",
      "unsafe", "use",   "where", "while",    "union",  "async",  "await"};
  return std::find(std::begin(kWords), std::end(kWords), t) != std::end(kWords);
}

class Flattener {
 public:
  explicit Flattener(const Buffer& input) : input_(input) {}

  void ident(Str text, bool raw) {
    Tok t;
    t.kind = Tok::Kind::Ident;
    // `r#type` is a name, not a keyword, and has to be spaced like one.
    t.keyword = !raw && is_keyword(view(text));
    t.text = raw ? "r#" + to_std(text) : to_std(text);
    out_.push_back(std::move(t));
  }
  void punct(Str text, bool joint) {
    Tok t;
    t.kind = Tok::Kind::Punct;
    t.joint = joint;
    t.text = to_std(text);
    out_.push_back(std::move(t));
  }
  void literal(Str text) {
    Tok t;
    t.kind = Tok::Kind::Literal;
    t.text = to_std(text);
    out_.push_back(std::move(t));
  }
  void open(Delimiter d) {
    // Invisible groups go on the stack too, though they yield no token; otherwise their close
    // would be matched with an outer group.
    open_.push_back(d);
    if (d == Delimiter::None) return;
    Tok t;
    t.kind = Tok::Kind::Open;
    t.delim = d;
    out_.push_back(std::move(t));
  }
  void close() {
    if (open_.empty()) return;
    const Delimiter d = open_.back();
    open_.pop_back();
    if (d == Delimiter::None) return;
    Tok t;
    t.kind = Tok::Kind::Close;
    t.delim = d;
    out_.push_back(std::move(t));
  }

  // Copies the input's entries from `begin` up to but not including `end`, stopping early where
  // the input ends.
  void entries(uint32_t begin, uint32_t end) {
    for (uint32_t i = begin; i < end && i < input_.size(); ++i) {
      const Entry& e = input_.at(i);
      switch (e.kind) {
        case Entry::Kind::Ident: ident(input_.text(i), e.flag != 0); break;
        case Entry::Kind::Punct: punct(input_.text(i), e.flag == static_cast<uint8_t>(Spacing::Joint)); break;
        case Entry::Kind::Literal: literal(input_.text(i)); break;
        case Entry::Kind::Open: open(input_.delimiter(i)); break;
        case Entry::Kind::Close: close(); break;
      }
    }
  }

  void stream(const TokenStream& s) {
    for (const Token& t : s.tokens()) {
      switch (t.kind) {
        case Token::Kind::Ident: ident(t.text(), t.flag != 0); break;
        case Token::Kind::Punct: punct(t.text(), t.flag == static_cast<uint8_t>(Spacing::Joint)); break;
        case Token::Kind::Literal: literal(t.text()); break;
        // A String token holds the bare text, so it is quoted here to become a literal.
        case Token::Kind::String: literal(quote_string(t.text())); break;
        case Token::Kind::Open: open(static_cast<Delimiter>(t.flag)); break;
        case Token::Kind::Close: close(); break;
        case Token::Kind::Input:
          if (t.input < input_.size()) {
            const Entry& e = input_.at(t.input);
            // An entry that opens a group stands for the whole group. With the opening at 4 and
            // its match at 9, entries 4 to 9 are copied; any other entry is copied alone.
            entries(t.input, e.kind == Entry::Kind::Open ? e.match + 1 : t.input + 1);
          }
          break;
      }
    }
    // A stream is balanced; should it not be, close what is open.
    while (!open_.empty()) close();
  }

  std::vector<Tok> take() { return std::move(out_); }

 private:
  // Borrowed: the buffer must outlive the Flattener. The tokens it gives out own their text.
  const Buffer& input_;
  std::vector<Tok> out_;
  std::vector<Delimiter> open_;
};

// In levels of four spaces, so indentation stops growing at 128 columns; deeper blocks line up
// there.
constexpr size_t kMaxIndent = 32;

class Pretty {
 public:
  // The bottom frame stands for the top level of the file. It is never popped, so `frames_.back()`
  // is valid throughout.
  explicit Pretty(std::vector<Tok> toks) : toks_(std::move(toks)) { frames_.push_back({}); }

  std::string run() {
    // The index is a member because the helpers look around it, and because open() steps it past
    // the `}` of an empty block.
    for (i_ = 0; i_ < toks_.size(); ++i_) {
      const Tok& t = toks_[i_];
      switch (t.kind) {
        case Tok::Kind::Open: open(t); break;
        case Tok::Kind::Close: close(t); break;
        default: leaf(t); break;
      }
    }
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    return std::move(out_);
  }

 private:
  struct Frame {
    Delimiter delim = Delimiter::Brace;
    bool block = true;       // statements and items, one per line
    bool attribute = false;  // the `[...]` of `#[...]`
    // Counted per group, so that the `>` in `(a > b)` cannot close a `<` opened outside the
    // parentheses.
    uint32_t generics = 0;   // open `<` of generics directly in this group
    bool closure = false;    // inside the `|...|` of a closure's parameters
  };

  // Null beyond the ends; the `is_` helpers that take a token accept null and answer false.
  const Tok* at(size_t i) const { return i < toks_.size() ? &toks_[i] : nullptr; }
  const Tok* prev() const { return i_ > 0 ? &toks_[i_ - 1] : nullptr; }
  const Tok* next() const { return at(i_ + 1); }
  static bool is_punct(const Tok* t, char c) {
    return t && t->kind == Tok::Kind::Punct && t->text.size() == 1 && t->text[0] == c;
  }
  static bool is_plain_ident(const Tok* t) { return t && t->kind == Tok::Kind::Ident && !t->keyword; }
  static bool is_word(const Tok* t, std::string_view w) {
    return t && t->kind == Tok::Kind::Ident && t->text == w;
  }
  static bool is_close(const Tok* t) { return t && t->kind == Tok::Kind::Close; }
  bool block_level() const { return frames_.back().block; }

  // A `.` standing alone between an expression and a field or method.
  bool is_access_dot(size_t i) const {
    const Tok* t = at(i);
    const Tok* p = i > 0 ? at(i - 1) : nullptr;
    // Rules out both dots of `..`: the first is joint, and the second follows a joint one.
    return is_punct(t, '.') && !t->joint && !(p && p->kind == Tok::Kind::Punct && p->joint);
  }
  // The second `:` of `::`.
  bool ends_path_sep(size_t i) const {
    return i > 0 && is_punct(at(i), ':') && is_punct(at(i - 1), ':') && at(i - 1)->joint;
  }
  // The second character of `<<`, `||`, `->` and the like. Joint spacing
  // alone does not tell: `<&'a T>` is joint too.
  bool continues_operator(size_t i) const {
    const Tok* p = i > 0 ? at(i - 1) : nullptr;
    const Tok* t = at(i);
    if (!p || !t || p->kind != Tok::Kind::Punct || !p->joint || t->kind != Tok::Kind::Punct) return false;
    static constexpr std::string_view kPairs[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&",
                                                  "||", "->", "=>", "::", "..", "+=", "-=",
                                                  "*=", "/=", "%=", "^=", "&=", "|=", "<-"};
    // `<` and `&` in `<&'a T>` are joint but make no pair listed here, so the `&` still counts as
    // a prefix.
    const std::string pair = p->text + t->text;
    return std::find(std::begin(kPairs), std::end(kPairs), pair) != std::end(kPairs);
  }
  // Where an operand starts: nothing before that can be a left operand.
  bool prefix_position(size_t i) const {
    const Tok* p = i > 0 ? at(i - 1) : nullptr;
    if (!p) return true;
    if (p->kind == Tok::Kind::Open) return true;
    // A keyword such as `return` or `in` is followed by an operand. `crate` is itself the start of
    // a path, so it is not.
    if (p->kind == Tok::Kind::Ident) return p->keyword && p->text != "crate";
    // After punctuation an operand starts, except after the `>` that closes generics, which
    // completes a type or a path.
    if (p->kind == Tok::Kind::Punct) return !generic_close_.count(i - 1);
    return false;
  }
  // A prefix operator: `&x`, `*p`, `-1`, `!b`, `as *const T`, `?Sized`.
  bool is_unary(size_t i) const {
    const Tok* t = at(i);
    // Joint punctuation can be left out, because space_before() already keeps the next token
    // against it.
    if (!t || t->kind != Tok::Kind::Punct || t->joint || continues_operator(i)) return false;
    if (std::string_view("&*-!?").find(t->text[0]) == std::string_view::npos) return false;
    return prefix_position(i);
  }

  // Token indices with a role, looked up while printing later tokens.
  struct IndexSet {
    std::vector<size_t> items;
    // The binary search needs sorted items; they are, since leaf() adds the current index and that
    // only grows.
    bool count(size_t i) const { return std::binary_search(items.begin(), items.end(), i); }
    void add(size_t i) { items.push_back(i); }  // indices arrive in increasing order
  };

  // Whether `<` at `i_` opens generic arguments or parameters.
  bool opens_generics() const {
    // Decides from the tokens around `<`, since `a < b` and `Vec<T>` look alike to a token list.
    const Tok* t = at(i_);
    if (!is_punct(t, '<') || continues_operator(i_)) return false;
    // `<=`, `<<`, `<-` are operators; `<&'a T>` is joint too but generic.
    if (t->joint && (is_punct(next(), '=') || is_punct(next(), '<') || is_punct(next(), '-'))) {
      return false;
    }
    const Tok* p = prev();
    if (prefix_position(i_)) return true;  // `<T as Trait>::f`
    if (is_word(p, "impl") || is_word(p, "for")) return true;
    // The turbofish, as in `size_of::<T>`.
    if (ends_path_sep(i_ - 1)) return true;
    if (p->kind != Tok::Kind::Ident || p->keyword) return false;
    // Looks past `r#`, so that `r#Type<T>` is judged by its `T`.
    const char c = p->text[0] == 'r' && p->text.rfind("r#", 0) == 0 ? p->text[2] : p->text[0];
    // By Rust's naming convention a capital starts a type, so `Vec<T>` is generic. A lower-case
    // name is so only right after a declaring keyword, as in `fn eq<T>`; otherwise `len < n` is a
    // comparison.
    if (c >= 'A' && c <= 'Z') return true;
    const Tok* pp = i_ >= 2 ? at(i_ - 2) : nullptr;
    return is_word(pp, "fn") || is_word(pp, "struct") || is_word(pp, "enum") || is_word(pp, "union") ||
           is_word(pp, "trait") || is_word(pp, "type");
  }

  // The first rule that matches wins, so the order matters: later rules rely on earlier ones
  // having dealt with joint punctuation, opening delimiters and paths. A pair no rule covers gets
  // a space.
  bool space_before() const {
    const Tok& t = toks_[i_];
    const Tok* p = prev();
    if (!p || at_line_start_) return false;
    // A space here would split an operator such as `=>` or a lifetime such as `'a`.
    if (p->kind == Tok::Kind::Punct && p->joint) return false;
    if (p->kind == Tok::Kind::Open && p->delim != Delimiter::Brace) return false;
    // Gives `{ x }` but `(x)` and `[x]`, and no gap inside an empty pair.
    if (t.kind == Tok::Kind::Close) return t.delim == Delimiter::Brace && p->kind != Tok::Kind::Open;
    if (p->kind == Tok::Kind::Open) return true;
    if (is_punct(&t, ',') || is_punct(&t, ';')) return false;
    if (is_access_dot(i_)) {
      // `1 .2` must not turn into the float `1.2`, nor `1. .f()` into `1..f()`.
      const Tok* n = next();
      return p->kind == Tok::Kind::Literal && (p->text.back() == '.' || (n && n->kind == Tok::Kind::Literal));
    }
    if (is_access_dot(i_ - 1)) return false;
    // `a::b` and `Vec<T>::new` close up, while a path with a leading `::` keeps its space, as in
    // `= ::core::x`.
    if (is_punct(&t, ':') && t.joint && is_punct(next(), ':')) {
      return !(is_plain_ident(p) || is_word(p, "self") || is_word(p, "crate") ||
               generic_close_.count(i_ - 1) || is_close(p));
    }
    if (ends_path_sep(i_ - 1)) return false;
    // `x: T` and `Vec<T>: Clone` have no space before the colon; other punctuation before it does
    // leave one.
    if (is_punct(&t, ':')) return p->kind == Tok::Kind::Punct && !generic_close_.count(i_ - 1);
    if (is_punct(&t, '?')) return p->kind == Tok::Kind::Punct;
    // `&x`, `-1` and `!(a)` close up. Further punctuation is left to the rules below.
    if (is_unary(i_ - 1) && (t.kind != Tok::Kind::Punct || t.text == "'")) return false;
    if (generic_open_.count(i_)) {
      // `Vec<T>`, `impl<T>`, but `= <T as Trait>::f`, `return <T>::f`.
      if (p->kind == Tok::Kind::Ident) return p->keyword && p->text != "impl" && p->text != "for";
      return prefix_position(i_);
    }
    if (t.kind == Tok::Kind::Open && t.delim != Delimiter::Brace) {
      // Calls and indexing close up, as in `f(x)`, `self[0]` and `f(x)(y)`; after a keyword or an
      // operator the space stays, as in `match (a, b)`.
      if (is_plain_ident(p) || is_word(p, "self") || is_word(p, "Self") || is_close(p)) return false;
      if (is_punct(p, '!') && !is_unary(i_ - 1)) return false;
      if (is_punct(p, '#') || (is_punct(p, '!') && i_ >= 2 && is_punct(at(i_ - 2), '#'))) return false;
      if (generic_close_.count(i_ - 1)) return false;
      return true;
    }
    if (is_punct(&t, '!') && is_punct(p, '#')) return false;
    if (is_punct(&t, '!') && is_plain_ident(p) && next() && next()->kind == Tok::Kind::Open) {
      return false;  // a macro call
    }
    if (closure_open_.count(i_ - 1)) return false;
    if (closure_close_.count(i_)) return false;
    // `<T>`, `<'a>` and `<&T>` close up. Other punctuation keeps a space, as in `< -1>`, where
    // `<-` would read as a single operator.
    if (generic_open_.count(i_ - 1)) return t.kind == Tok::Kind::Punct && t.text != "'" && t.text != "&";
    // In `Vec<Vec<T>>` both closing brackets stay tight.
    if (generic_close_.count(i_)) return p->kind == Tok::Kind::Punct && !generic_close_.count(i_ - 1);
    return true;
  }

  void newline() {
    out_ += '\n';
    at_line_start_ = true;
  }

  // Line breaks are owed rather than written at once, so that the token after a block can still
  // cancel them. They are paid here, before the indentation or space is chosen.
  void write(std::string_view text) {
    if (pending_newline_) {
      newline();
      if (pending_blank_) newline();
      pending_newline_ = pending_blank_ = false;
    }
    if (at_line_start_) {
      out_.append(std::min(depth_, kMaxIndent) * 4, ' ');
    } else if (space_before()) {
      out_ += ' ';
    }
    out_ += text;
    at_line_start_ = false;
  }

  // After a block's `}`: `};`, `},`, `} else {` and `}.method()` stay on its line.
  void keep_line_if_continued(const Tok& t) {
    // Only the break owed after a block's `}` may be cancelled; one owed after `;`, `,` or an
    // attribute stands.
    if (!pending_newline_ || !after_block_close_) return;
    const bool continues = is_punct(&t, ';') || is_punct(&t, ',') || is_punct(&t, '.') || is_punct(&t, '?') ||
                           is_word(&t, "else") || (t.kind == Tok::Kind::Close && t.delim != Delimiter::Brace);
    if (continues) pending_newline_ = pending_blank_ = false;
  }

  // Records the token's role before writing it, because space_before() looks up the current token
  // as well as the one before.
  void leaf(const Tok& t) {
    keep_line_if_continued(t);
    after_block_close_ = false;
    if (opens_generics()) {
      generic_open_.add(i_);
      ++frames_.back().generics;
    } else if (is_punct(&t, '>') && frames_.back().generics > 0 &&
               !(prev() && prev()->joint && (is_punct(prev(), '-') || is_punct(prev(), '=')))) {
      // This `>` closes generics: a `<` is open in the same group, and it is not the tail of `->`
      // or `=>`, as in `F<fn(A) -> B>`.
      generic_close_.add(i_);
      --frames_.back().generics;
    }
    // Both bars of `||` are passed over: the first is joint, and the second continues an operator.
    if (is_punct(&t, '|') && !t.joint && !continues_operator(i_)) {
      // A closure's parameters: `|x| x + 1`, not `| x | x + 1`.
      if (frames_.back().closure) {
        closure_close_.add(i_);
        frames_.back().closure = false;
      } else if (prefix_position(i_)) {
        // In `a | b` the bar follows an operand, so it is not taken for the start of a closure.
        closure_open_.add(i_);
        frames_.back().closure = true;
      }
    }
    write(t.text);
    // Ends the line after a statement, a field or a match arm. A comma outside any group does not
    // break the line.
    if (block_level() && (is_punct(&t, ';') || (is_punct(&t, ',') && frames_.size() > 1))) {
      pending_newline_ = true;
      pending_blank_ = frames_.size() == 1;
    }
  }

  void open(const Tok& t) {
    keep_line_if_continued(t);
    after_block_close_ = false;
    Frame f;
    f.delim = t.delim;
    // Braces inside parentheses or brackets stay on one line, as in `f(S { x: 1 })`, because the
    // enclosing group is not a block.
    f.block = t.delim == Delimiter::Brace && block_level();
    const Tok* p = prev();
    f.attribute = t.delim == Delimiter::Bracket && block_level() &&
                  (is_punct(p, '#') || (is_punct(p, '!') && i_ >= 2 && is_punct(at(i_ - 2), '#')));
    const char* text = t.delim == Delimiter::Parenthesis ? "(" : t.delim == Delimiter::Bracket ? "[" : "{";
    write(text);
    const Tok* n = next();
    if (f.block && n && n->kind == Tok::Kind::Close) {
      // `{}`: print it whole and go on as after a block.
      out_ += '}';
      // Consumes the `}` as well. No frame was pushed for this block, so none may be popped for
      // it.
      ++i_;
      end_block_line();
      return;
    }
    frames_.push_back(f);
    if (f.block) {
      ++depth_;
      pending_newline_ = true;
      pending_blank_ = false;
    }
  }

  void close(const Tok& t) {
    // An unmatched close is dropped, which keeps the bottom frame in place.
    if (frames_.size() <= 1) return;
    const Frame f = frames_.back();
    frames_.pop_back();
    if (f.block) {
      // Comes before the write, so that `}` lines up with the line that opened the block.
      --depth_;
      if (!at_line_start_ || pending_newline_) {
        pending_newline_ = true;
        pending_blank_ = false;
      }
      write("}");
      end_block_line();
      return;
    }
    // Lets the `)` in `f({ ... })` follow the block's `}` directly.
    keep_line_if_continued(t);
    after_block_close_ = false;
    write(t.delim == Delimiter::Parenthesis ? ")" : t.delim == Delimiter::Bracket ? "]" : "}");
    // An attribute gets a line of its own, with no blank line between it and its item.
    if (f.attribute) {
      pending_newline_ = true;
      pending_blank_ = false;
    }
  }

  // Must run once the block's own frame is gone: one frame left then means the block was at the
  // top level, where items are set apart by a blank line.
  void end_block_line() {
    pending_newline_ = true;
    pending_blank_ = frames_.size() == 1;
    after_block_close_ = true;
  }

  std::vector<Tok> toks_;
  size_t i_ = 0;
  std::vector<Frame> frames_;
  std::string out_;
  // Counts open blocks only; groups printed inline do not indent.
  size_t depth_ = 0;
  bool at_line_start_ = true;
  // Owed to the next write(). If no token follows, it is never paid, and run() ends the last line
  // itself.
  bool pending_newline_ = false;
  bool pending_blank_ = false;
  bool after_block_close_ = false;
  IndexSet generic_open_;
  IndexSet generic_close_;
  IndexSet closure_open_;
  IndexSet closure_close_;
};

void escaped(std::string& out, Str text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : text) {
    // Where `char` is signed, bytes from 0x80 up are negative and would pass for control
    // characters without this cast.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0xF];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
}

const char* delimiter_text(Delimiter d, bool open) {
  switch (d) {
    case Delimiter::Parenthesis: return open ? "(" : ")";
    case Delimiter::Bracket: return open ? "[" : "]";
    case Delimiter::Brace: return open ? "{" : "}";
    case Delimiter::None: break;
  }
  // Invisible groups are named in a dump, since they have no character of their own.
  return "none";
}

}  // namespace

// `input` must be the buffer the stream was expanded from, because the stream refers to its
// entries by index.
std::string pretty(const TokenStream& stream, const Buffer& input) {
  Flattener f(input);
  f.stream(stream);
  return Pretty(f.take()).run();
}

// Writes one line per entry. `a::b` gives "ident a", "punct : joint", "punct : alone" and "ident
// b". A range that reaches past the buffer is cut at its end.
std::string dump(const Buffer& buf, Range range) {
  std::string out;
  const uint32_t end = std::min<uint32_t>(range.end, static_cast<uint32_t>(buf.size()));
  for (uint32_t i = range.begin; i < end; ++i) {
    const Entry& e = buf.at(i);
    switch (e.kind) {
      case Entry::Kind::Ident:
        out += e.flag ? "ident r#" : "ident ";
        escaped(out, buf.text(i));
        break;
      case Entry::Kind::Punct:
        out += "punct ";
        escaped(out, buf.text(i));
        out += e.flag == static_cast<uint8_t>(Spacing::Joint) ? " joint" : " alone";
        break;
      case Entry::Kind::Literal:
        out += "literal ";
        escaped(out, buf.text(i));
        break;
      case Entry::Kind::Open:
        out += "open ";
        out += delimiter_text(buf.delimiter(i), true);
        break;
      case Entry::Kind::Close:
        out += "close ";
        out += delimiter_text(buf.delimiter(i), false);
        break;
    }
    out += '\n';
  }
  return out;
}

}  // namespace zel::expand_tool
