#include "quote/quote.h"

#include "base/abort.h"
#include "tokens/buffer.h"

namespace zel {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word_char(char c) { return is_word_start(c) || is_digit(c); }
bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
// A `'` would start a lifetime or a character, which templates never hold.
bool is_punct_char(char c) { return c != '\0' && c != '\'' && kPunctChars.find(c) != Str::npos; }
// The delimiter an opening or a closing character stands for.
Delimiter delimiter_of(char c) {
  if (c == '(' || c == ')') return Delimiter::Parenthesis;
  return c == '[' || c == ']' ? Delimiter::Bracket : Delimiter::Brace;
}

}  // namespace

// Reads a template straight into nodes, in one pass over its text. The
// grammar is what the generators write: ASCII identifiers and keywords,
// decimal integers without suffix, punctuation, groups, `#name`,
// `#( ... ) sep *` and whitespace. Anything else, which Rust would read
// otherwise (a comment, a raw identifier, a float, a string), is an internal
// error rather than tokens that differ from what the text says.
class Quote::Reader {
 public:
  Reader(Quote& q, Str source, std::initializer_list<Str> locals)
      : q_(q), n_(source.size()), locals_(locals), local_seen_(locals.size()) {
    // Node and token indices are 32-bit.
    if (n_ > UINT32_MAX) internal_error("template too large");
    q_.text_.assign(source.begin(), source.end());
    src_ = Str(q_.text_.data(), n_);
  }

  void run() {
    size_t p = 0;
    while (p < n_) {
      const char c = src_[p];
      if (is_space(c)) {
        ++p;
      } else if (is_word_start(c)) {
        p = word(p);
      } else if (is_digit(c)) {
        p = number(p);
      } else if (c == '#' && is_word_start(at(p + 1))) {
        p = placeholder(p + 1);
      } else if (c == '#' && at(p + 1) == '(') {
        p = open_repeat(p);
      } else if (c == '(' || c == '[' || c == '{') {
        open(delimiter_of(c), p);
        ++p;
      } else if (c == ')' || c == ']' || c == '}') {
        p = close(delimiter_of(c), p);
      } else if (is_punct_char(c)) {
        if (c == '/' && (at(p + 1) == '/' || at(p + 1) == '*')) fail("holds a comment", p);
        Token t = leaf(Token::Kind::Punct, p, p + 1);
        t.set_spacing(is_emitted_pair(c, at(p + 1)) ? Spacing::Joint : Spacing::Alone);
        push(t);
        ++p;
      } else {
        fail("holds a character outside its grammar", p);
      }
    }
    if (!groups_.empty()) fail("has an unclosed delimiter", groups_.back().offset);
    for (size_t i = 0; i < local_seen_.size(); ++i) {
      if (!local_seen_[i])
        internal_error(concat({"template never names its local `", locals_.begin()[i], "`"}));
    }
  }

 private:
  struct Group {
    Delimiter delimiter;
    bool repeat;  // the `(` of `#(`, whose `)` ends the repetition
    size_t offset;
  };

  char at(size_t p) const { return p < n_ ? src_[p] : '\0'; }

  [[noreturn]] static ZEL_COLD void fail(Str what, size_t offset) {
    internal_error(concat({"template ", what, " at byte ", to_string(offset)}));
  }

  size_t word(size_t p) {
    const size_t start = p;
    while (is_word_char(at(p))) ++p;
    // `r#x` is a raw identifier, never `r` and a placeholder.
    if (p == start + 1 && src_[start] == 'r' && at(p) == '#') fail("holds a raw identifier", start);
    Token t = leaf(Token::Kind::Ident, start, p);
    t.set_style(IdentStyle::Plain);
    for (size_t i = 0; i < locals_.size(); ++i) {
      if (locals_.begin()[i] != t.text()) continue;
      t.span = kMixedSite;
      local_seen_[i] = true;
    }
    push(t);
    return p;
  }

  size_t number(size_t p) {
    const size_t start = p;
    while (is_digit(at(p))) ++p;
    // What would continue the number into a suffixed or a float literal.
    if (is_word_char(at(p))) fail("holds a literal with a suffix", start);
    if (at(p) == '.' && at(p + 1) != '.' && !is_word_start(at(p + 1))) fail("holds a float literal", start);
    push(leaf(Token::Kind::Literal, start, p));
    return p;
  }

  // `#name` with the name at `p`: one node, the name numbered on first use.
  size_t placeholder(size_t p) {
    const size_t start = p;
    while (is_word_char(at(p))) ++p;
    const String name(src_.substr(start, p - start));
    uint32_t index = 0;
    while (index < q_.names_.size() && q_.names_[index] != name) ++index;
    if (index == q_.names_.size()) {
      if (index == kMaxPlaceholders) fail("has too many placeholders", start);
      q_.names_.push_back(name);
      q_.uses_.push_back(0);
    }
    ++q_.uses_[index];
    Node var;
    var.kind = Node::Kind::Var;
    var.var = index;
    q_.nodes_.push_back(move(var));
    return p;
  }

  void open(Delimiter d, size_t p) {
    groups_.push_back(Group{d, false, p});
    Token t;
    t.kind = Token::Kind::Open;
    t.set_delimiter(d);
    push(t);
  }

  // The closing delimiter at `p`; returns where reading goes on.
  size_t close(Delimiter d, size_t p) {
    if (groups_.empty()) fail("has an unexpected closing delimiter", p);
    if (groups_.back().delimiter != d) fail("has a mismatched closing delimiter", p);
    const bool repeat = groups_.back().repeat;
    groups_.pop_back();
    if (repeat) return close_repeat(p);
    Token t;
    t.kind = Token::Kind::Close;
    push(t);
    return p + 1;
  }

  // `#(` at `p`.
  size_t open_repeat(size_t p) {
    if (repeat_ != kNone) fail("has nested repetitions, which are not supported", p);
    repeat_ = static_cast<uint32_t>(q_.nodes_.size());
    Node rep;
    rep.kind = Node::Kind::Repeat;
    q_.nodes_.push_back(move(rep));
    // Its `(` is no token: the `)` that matches it ends the repetition.
    groups_.push_back(Group{Delimiter::Parenthesis, true, p + 1});
    return p + 2;
  }

  // The `)` at `p` ends a repetition body: an optional separator, then `*`.
  size_t close_repeat(size_t p) {
    Node& rep = q_.nodes_[repeat_];
    size_t j = skip_space(p + 1);
    if (is_punct_char(at(j)) && at(j) != '*') {
      rep.has_sep = true;
      rep.sep.kind = Token::Kind::Punct;
      rep.sep.set_text(kept_text(j, 1));
      j = skip_space(j + 1);
    }
    if (at(j) != '*') fail("has a repetition without `*`", j);
    rep.end = static_cast<uint32_t>(q_.nodes_.size());
    Node end;
    end.kind = Node::Kind::EndRepeat;
    q_.nodes_.push_back(move(end));
    repeat_ = kNone;
    return j + 1;
  }

  size_t skip_space(size_t p) const {
    while (is_space(at(p))) ++p;
    return p;
  }

  // A token of the text [start, end).
  Token leaf(Token::Kind kind, size_t start, size_t end) {
    Token t;
    t.kind = kind;
    t.set_text(kept_text(start, end - start));
    return t;
  }

  // A template token, into the current run of tokens.
  void push(const Token& t) {
    if (q_.nodes_.empty() || q_.nodes_.back().kind != Node::Kind::Tokens) {
      Node run;
      run.kind = Node::Kind::Tokens;
      run.first = static_cast<uint32_t>(q_.tokens_.size());
      q_.nodes_.push_back(run);
    }
    q_.tokens_.push_back(t);
    ++q_.nodes_.back().count;
  }

  // The text at `p` in the template's own copy, at the first place that
  // text occurs: the bridge, which knows texts by address first, then meets
  // each distinct text of a template once per answer.
  Str kept_text(size_t p, size_t len) {
    const Str text = src_.substr(p, len);
    for (Str seen : distinct_) {
      if (seen == text) return seen;
    }
    distinct_.push_back(text);
    return text;
  }

  static constexpr uint32_t kNone = UINT32_MAX;

  Quote& q_;
  const size_t n_;
  Str src_;
  Vec<Group> groups_;        // the open delimiters, innermost last
  uint32_t repeat_ = kNone;  // node index of the open repetition
  Vec<Str> distinct_;        // the texts kept so far, each once
  std::initializer_list<Str> locals_;
  Vec<bool> local_seen_;  // whether each local was met
};

// Templates are read once each, as constants of the generators' files: a
// function-local static would cost each use a guard and its cleanup.
ZEL_COLD Quote::Quote(Str source, std::initializer_list<Str> locals) { Reader(*this, source, locals).run(); }

Quote::~Quote() = default;

void Quote::expand_into(TokenStream& out, std::initializer_list<Arg> args) const& {
  // Bind every placeholder to its argument once. A template expanded once
  // per method binds for every method: the first byte rules out most
  // names without a call to compare the rest.
  const Arg* bound[kMaxPlaceholders] = {};
  for (size_t v = 0; v < names_.size(); ++v) {
    const Str name = names_[v];
    for (const Arg& a : args) {
      if (a.name.size() == name.size() && a.name[0] == name[0] && a.name == name) bound[v] = &a;
    }
    if (bound[v] == nullptr) internal_error("template placeholder `#" + names_[v] + "` has no value");
  }
  // The exact size first: one allocation, and no token moved twice.
  size_t size = out.size();
  const TokenStream* taken = nullptr;  // a stream taken over, if any
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    if (node.kind == Node::Kind::Tokens) {
      size += node.count;
    } else if (node.kind == Node::Kind::Var) {
      const Arg* a = bound[node.var];
      if (a->is_list()) internal_error("list `#" + names_[node.var] + "` used outside a repetition");
      size += a->stream().size();
      if (a->kind == Arg::Kind::Owned && uses_[node.var] == 1 && taken == nullptr) taken = a->owned;
    } else if (node.kind == Node::Kind::Repeat) {
      const size_t count = repeat_count(i, bound);
      if (count > 0 && node.has_sep) size += count - 1;
      for (size_t r = 0; r < count; ++r) {
        for (size_t k = i + 1; k < node.end; ++k) {
          const Node& inner = nodes_[k];
          if (inner.kind == Node::Kind::Tokens) {
            size += inner.count;
          } else {
            size += element_size(*bound[inner.var], r);
          }
        }
      }
      i = node.end;
    }
  }
  // A stream taken over with room for the rest becomes the output's buffer
  // (see TokenStream::append); otherwise the output gets the room now.
  if (!(out.empty() && taken != nullptr && taken->capacity() >= size)) out.reserve_total(size);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    switch (node.kind) {
      case Node::Kind::Tokens: out.append(run_begin(node), run_end(node)); break;
      case Node::Kind::Var: {
        const Arg* a = bound[node.var];
        if (a->kind == Arg::Kind::Owned && uses_[node.var] == 1) {
          out.append(move(*a->owned));
        } else {
          out.append(a->stream());
        }
        break;
      }
      case Node::Kind::Repeat: {
        const size_t count = repeat_count(i, bound);
        for (size_t r = 0; r < count; ++r) {
          if (r > 0 && node.has_sep) out.push(node.sep);
          for (size_t k = i + 1; k < node.end; ++k) {
            const Node& inner = nodes_[k];
            if (inner.kind == Node::Kind::Tokens) {
              out.append(run_begin(inner), run_end(inner));
            } else {
              append_element(out, *bound[inner.var], r);
            }
          }
        }
        i = node.end;
        break;
      }
      case Node::Kind::EndRepeat: break;
    }
  }
}

size_t Quote::repeat_count(size_t repeat, const Arg* const* bound) const {
  const size_t unset = static_cast<size_t>(-1);
  size_t count = unset;
  for (size_t k = repeat + 1; k < nodes_[repeat].end; ++k) {
    if (nodes_[k].kind != Node::Kind::Var) continue;
    const Arg* a = bound[nodes_[k].var];
    if (!a->is_list()) continue;
    const size_t size = a->kind == Arg::Kind::Many ? a->many->size() : a->each->size();
    if (count != unset && count != size)
      internal_error("template repetition over lists of different lengths");
    count = size;
  }
  if (count == unset) internal_error("template repetition contains no list");
  return count;
}

void Quote::append_element(TokenStream& out, const Arg& a, size_t r) {
  switch (a.kind) {
    case Arg::Kind::One:
    case Arg::Kind::Owned: out.append(a.stream()); break;
    case Arg::Kind::Many: out.append((*a.many)[r]); break;
    case Arg::Kind::Each: out.push((*a.each)[r]); break;
  }
}

size_t Quote::element_size(const Arg& a, size_t r) {
  if (!a.is_list()) return a.stream().size();
  return a.kind == Arg::Kind::Many ? (*a.many)[r].size() : 1;
}

TokenStream ident_stream(Str text) {
  TokenStream s;
  s.ident(text);
  return s;
}

Vec<TokenStream> ident_streams(std::initializer_list<Str> texts) {
  Vec<TokenStream> out;
  out.reserve(texts.size());
  for (Str t : texts) out.push_back(ident_stream(t));
  return out;
}

TokenStream local_stream(Str text) {
  TokenStream s;
  s.ident(text, kMixedSite);
  return s;
}

TokenStream input_stream(uint32_t entry) {
  TokenStream s;
  s.input(entry);
  return s;
}

}  // namespace zel
