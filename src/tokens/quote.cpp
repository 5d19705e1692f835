#include "tokens/quote.h"

#include "tokens/abort.h"
#include "tokens/lexer.h"

namespace zel {

namespace {

// The two-character operators the templates use, which the compiler must see joined.
bool is_emitted_pair(char a, char b) {
  return (a == ':' && b == ':') || (a == '-' && b == '>') || (a == '=' && b == '>') ||
         (a == '=' && b == '=') || (a == '>' && b == '=');
}

}  // namespace

// Turns the lexed template into nodes, one entry at a time.
class Quote::Builder {
 public:
  Builder(Quote& q, const Buffer& buf) : q_(q), buf_(buf), n_(static_cast<uint32_t>(buf.size())) {
    q_.text_.assign(buf.blob().begin(), buf.blob().end());
  }

  void run() {
    for (uint32_t i = 0; i < n_; ++i) {
      if (!repeat_close_.empty() && i == repeat_close_.back()) {
        i = close_repeat(i);
      } else if (is_punct(i, "#") && i + 1 < n_ && buf_.at(i + 1).is(Entry::Kind::Ident)) {
        placeholder(buf_.text(i + 1));
        ++i;
      } else if (is_punct(i, "#") && i + 1 < n_ && buf_.at(i + 1).is_open(Delimiter::Parenthesis)) {
        open_repeat(buf_.at(i + 1).match);
        ++i;
      } else {
        if (q_.nodes_.empty() || q_.nodes_.back().kind != Node::Kind::Tokens) {
          Node run;
          run.kind = Node::Kind::Tokens;
          run.first = static_cast<uint32_t>(q_.tokens_.size());
          q_.nodes_.push_back(run);
        }
        q_.tokens_.push_back(token(i));
        ++q_.nodes_.back().count;
      }
    }
    if (!open_repeats_.empty()) internal_error("unclosed template repetition");
  }

 private:
  bool is_punct(uint32_t i, Str c) const { return buf_.at(i).is(Entry::Kind::Punct) && buf_.text(i) == c; }

  // `#name`: one node, the name numbered on first use.
  void placeholder(Str text) {
    String name(text);
    uint32_t index = 0;
    while (index < q_.names_.size() && q_.names_[index] != name) ++index;
    if (index == q_.names_.size()) {
      if (index == kMaxPlaceholders) internal_error("template with too many placeholders");
      q_.names_.push_back(name);
      q_.uses_.push_back(0);
    }
    ++q_.uses_[index];
    Node var;
    var.kind = Node::Kind::Var;
    var.var = index;
    q_.nodes_.push_back(move(var));
  }

  // `#(`, whose `)` is entry `close`.
  void open_repeat(uint32_t close) {
    if (!open_repeats_.empty()) internal_error("nested template repetitions are not supported");
    Node rep;
    rep.kind = Node::Kind::Repeat;
    open_repeats_.push_back(static_cast<uint32_t>(q_.nodes_.size()));
    repeat_close_.push_back(close);
    q_.nodes_.push_back(move(rep));
  }

  // The `)` at `i` ends a repetition body: an optional separator, then `*`.
  // Returns the index of the `*`.
  uint32_t close_repeat(uint32_t i) {
    Node& rep = q_.nodes_[open_repeats_.back()];
    uint32_t j = i + 1;
    if (j < n_ && buf_.at(j).is(Entry::Kind::Punct) && buf_.text(j) != "*") {
      rep.has_sep = true;
      rep.sep.kind = Token::Kind::Punct;
      rep.sep.set_text(kept_text(j));
      ++j;
    }
    if (j >= n_ || !is_punct(j, "*")) internal_error("template repetition without `*`");
    rep.end = static_cast<uint32_t>(q_.nodes_.size());
    Node end;
    end.kind = Node::Kind::EndRepeat;
    q_.nodes_.push_back(move(end));
    open_repeats_.pop_back();
    repeat_close_.pop_back();
    return j;
  }

  // Entry `i`'s text in the template's own copy, at the first place that
  // text occurs: the bridge, which knows texts by address first, then meets
  // each distinct text of a template once per answer.
  Str kept_text(uint32_t i) {
    const Entry& e = buf_.at(i);
    const Str text(q_.text_.data() + e.text_off, e.text_len);
    for (Str seen : distinct_) {
      if (seen == text) return seen;
    }
    distinct_.push_back(text);
    return text;
  }

  // A template token, with the emitted spacing rule applied.
  Token token(uint32_t i) {
    const Entry& e = buf_.at(i);
    Token t;
    switch (e.kind) {
      case Entry::Kind::Ident:
        t.kind = Token::Kind::Ident;
        t.set_style(e.is_raw() ? IdentStyle::Raw : IdentStyle::Plain);
        t.set_text(kept_text(i));
        break;
      case Entry::Kind::Punct: {
        t.kind = Token::Kind::Punct;
        t.set_text(kept_text(i));
        const bool joint = e.is_joint() && i + 1 < n_ && buf_.at(i + 1).is(Entry::Kind::Punct) &&
                           is_emitted_pair(t.text()[0], buf_.text(i + 1)[0]);
        t.set_spacing(joint ? Spacing::Joint : Spacing::Alone);
        break;
      }
      case Entry::Kind::Literal:
        t.kind = Token::Kind::Literal;
        t.set_text(kept_text(i));
        break;
      case Entry::Kind::Open:
        t.kind = Token::Kind::Open;
        t.set_delimiter(e.delimiter());
        break;
      case Entry::Kind::Close: t.kind = Token::Kind::Close; break;
    }
    return t;
  }

  Quote& q_;
  const Buffer& buf_;
  const uint32_t n_;
  Vec<uint32_t> open_repeats_;  // node indices of unclosed repetitions
  Vec<uint32_t> repeat_close_;  // entry index of each repetition's `)`
  Vec<Str> distinct_;           // the texts kept so far, each once
};

// Templates are lexed once each, into a function-local static.
ZEL_COLD Quote::Quote(Str source) {
  LexResult lexed = lex(source);
  if (!lexed.buffer) internal_error("template does not lex: " + lexed.error);
  Builder(*this, *lexed.buffer).run();
}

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
      if (a->one == nullptr) internal_error("list `#" + names_[node.var] + "` used outside a repetition");
      size += a->one->size();
      if (a->owned != nullptr && uses_[node.var] == 1 && taken == nullptr) taken = a->owned;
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
        if (a->owned != nullptr && uses_[node.var] == 1) {
          out.append(move(*a->owned));
        } else {
          out.append(*a->one);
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
    if (a->one != nullptr) continue;
    const size_t size = a->many != nullptr ? a->many->size() : a->each->size();
    if (count != unset && count != size)
      internal_error("template repetition over lists of different lengths");
    count = size;
  }
  if (count == unset) internal_error("template repetition contains no list");
  return count;
}

void Quote::append_element(TokenStream& out, const Arg& a, size_t r) {
  if (a.one != nullptr) {
    out.append(*a.one);
  } else if (a.many != nullptr) {
    out.append((*a.many)[r]);
  } else {
    out.push((*a.each)[r]);
  }
}

size_t Quote::element_size(const Arg& a, size_t r) {
  if (a.one != nullptr) return a.one->size();
  return a.many != nullptr ? (*a.many)[r].size() : 1;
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

TokenStream input_stream(uint32_t entry) {
  TokenStream s;
  s.input(entry);
  return s;
}

}  // namespace zel
