#include "tokens/quote.h"

#include "frame/abort.h"
#include "tokens/lexer.h"

namespace zel {

namespace {

bool is_emitted_pair(char a, char b) {
  return (a == ':' && b == ':') || (a == '-' && b == '>') || (a == '=' && b == '>') || (a == '=' && b == '=');
}

}  // namespace

Quote::Quote(std::string_view source) {
  LexResult lexed = lex(source);
  if (!lexed.buffer) internal_error("template does not lex: " + lexed.error);
  const Buffer& buf = *lexed.buffer;
  std::vector<uint32_t> open_repeats;  // node indices of unclosed repetitions
  std::vector<uint32_t> repeat_close;  // entry index of each repetition's `)`
  const uint32_t n = static_cast<uint32_t>(buf.size());
  for (uint32_t i = 0; i < n; ++i) {
    const Entry& e = buf.at(i);
    if (!repeat_close.empty() && i == repeat_close.back()) {
      // End of a repetition body: an optional separator, then `*`.
      Node& rep = nodes_[open_repeats.back()];
      uint32_t j = i + 1;
      if (j < n && buf.at(j).kind == Entry::Kind::Punct && buf.text(j) != "*") {
        rep.has_sep = true;
        rep.token.kind = Token::Kind::Punct;
        rep.token.text.assign(buf.text(j));
        ++j;
      }
      if (j >= n || buf.at(j).kind != Entry::Kind::Punct || buf.text(j) != "*") {
        internal_error("template repetition without `*`");
      }
      rep.end = static_cast<uint32_t>(nodes_.size());
      Node end;
      end.kind = Node::Kind::EndRepeat;
      nodes_.push_back(std::move(end));
      open_repeats.pop_back();
      repeat_close.pop_back();
      i = j;
      continue;
    }
    if (e.kind == Entry::Kind::Punct && buf.text(i) == "#" && i + 1 < n) {
      const Entry& next = buf.at(i + 1);
      if (next.kind == Entry::Kind::Ident) {
        std::string name(buf.text(i + 1));
        uint32_t index = 0;
        while (index < names_.size() && names_[index] != name) ++index;
        if (index == names_.size()) {
          if (index == kMaxPlaceholders) internal_error("template with too many placeholders");
          names_.push_back(name);
          uses_.push_back(0);
        }
        ++uses_[index];
        Node var;
        var.kind = Node::Kind::Var;
        var.var = index;
        nodes_.push_back(std::move(var));
        ++i;
        continue;
      }
      if (next.kind == Entry::Kind::Open && next.flag == static_cast<uint8_t>(Delimiter::Parenthesis)) {
        if (!open_repeats.empty()) internal_error("nested template repetitions are not supported");
        Node rep;
        rep.kind = Node::Kind::Repeat;
        open_repeats.push_back(static_cast<uint32_t>(nodes_.size()));
        repeat_close.push_back(next.match);
        nodes_.push_back(std::move(rep));
        ++i;
        continue;
      }
    }
    Node node;
    node.kind = Node::Kind::Token;
    Token& t = node.token;
    switch (e.kind) {
      case Entry::Kind::Ident:
        t.kind = Token::Kind::Ident;
        t.set_style(static_cast<IdentStyle>(e.flag));
        t.text.assign(buf.text(i));
        break;
      case Entry::Kind::Punct: {
        t.kind = Token::Kind::Punct;
        t.text.assign(buf.text(i));
        bool joint = e.flag == static_cast<uint8_t>(Spacing::Joint) && i + 1 < n &&
                     buf.at(i + 1).kind == Entry::Kind::Punct &&
                     is_emitted_pair(t.text[0], buf.text(i + 1)[0]);
        t.set_spacing(joint ? Spacing::Joint : Spacing::Alone);
        break;
      }
      case Entry::Kind::Literal:
        t.kind = Token::Kind::Literal;
        t.text.assign(buf.text(i));
        break;
      case Entry::Kind::Open:
        t.kind = Token::Kind::Open;
        t.set_delimiter(static_cast<Delimiter>(e.flag));
        break;
      case Entry::Kind::Close: t.kind = Token::Kind::Close; break;
    }
    nodes_.push_back(std::move(node));
  }
  if (!open_repeats.empty()) internal_error("unclosed template repetition");
}

void Quote::expand_into(TokenStream& out, std::initializer_list<Arg> args) const {
  // Bind every placeholder to its argument once.
  const Arg* bound[kMaxPlaceholders] = {};
  for (size_t v = 0; v < names_.size(); ++v) {
    for (const Arg& a : args) {
      if (a.name == names_[v]) bound[v] = &a;
    }
    if (bound[v] == nullptr) internal_error("template placeholder `#" + names_[v] + "` has no value");
  }
  // The exact size first: one allocation, and no token moved twice.
  size_t size = out.size();
  const TokenStream* taken = nullptr;  // a stream taken over, if any
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    if (node.kind == Node::Kind::Token) {
      ++size;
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
          const Arg* a = inner.kind == Node::Kind::Token ? nullptr : bound[inner.var];
          size += a == nullptr ? 1 : (a->many != nullptr ? (*a->many)[r] : *a->one).size();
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
      case Node::Kind::Token: out.push(node.token); break;
      case Node::Kind::Var: {
        const Arg* a = bound[node.var];
        if (a->owned != nullptr && uses_[node.var] == 1) {
          out.append(std::move(*a->owned));
        } else {
          out.append(*a->one);
        }
        break;
      }
      case Node::Kind::Repeat: {
        const size_t count = repeat_count(i, bound);
        for (size_t r = 0; r < count; ++r) {
          if (r > 0 && node.has_sep) out.push(node.token);
          for (size_t k = i + 1; k < node.end; ++k) {
            const Node& inner = nodes_[k];
            if (inner.kind == Node::Kind::Token) {
              out.push(inner.token);
            } else {
              const Arg* a = bound[inner.var];
              out.append(a->many != nullptr ? (*a->many)[r] : *a->one);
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
  const size_t none = static_cast<size_t>(-1);
  size_t count = none;
  for (size_t k = repeat + 1; k < nodes_[repeat].end; ++k) {
    if (nodes_[k].kind != Node::Kind::Var) continue;
    const Arg* a = bound[nodes_[k].var];
    if (a->many == nullptr) continue;
    if (count != none && count != a->many->size())
      internal_error("template repetition over lists of different lengths");
    count = a->many->size();
  }
  if (count == none) internal_error("template repetition contains no list");
  return count;
}

TokenStream ident_stream(std::string_view text) {
  TokenStream s;
  s.ident(text);
  return s;
}

TokenStream input_stream(uint32_t entry) {
  TokenStream s;
  s.input(entry);
  return s;
}

}  // namespace zel
