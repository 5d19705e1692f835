/*
 * Renders output tokens, or a range of input entries, by feeding them in order to one small state
 * machine. A single writer puts the space owed by the previous piece in front of the next, and
 * openers and closers adjust that debt while a stack tracks the open groups. An output token that
 * refers to the input is expanded in place through the same printer, so spacing carries across the
 * boundary.
 */
#include "support/print.h"

#include <vector>

#include "support/std_types.h"
#include "tokens/literal.h"

namespace zel {

namespace {

class Printer {
 public:
  // The space is written late so that a closer can still cancel it: `(`, `a`, `)` gives `(a)`.
  void word(Str text, bool joint = false) {
    if (need_space_) out_ += ' ';
    out_ += view(text);
    need_space_ = !joint;
  }
  void open(Delimiter d) {
    switch (d) {
      case Delimiter::Parenthesis: word("(", true); break;
      case Delimiter::Bracket: word("[", true); break;
      case Delimiter::Brace: word("{"); break;
      case Delimiter::None: break;
    }
    // Invisible groups are pushed too, or their closer would pop the enclosing group.
    stack_.push_back(d);
    empty_ = true;
  }
  void close() {
    // A range can begin inside a group; a closer with no opener prints nothing.
    if (stack_.empty()) return;
    Delimiter d = stack_.back();
    stack_.pop_back();
    switch (d) {
      case Delimiter::Parenthesis:
        need_space_ = false;
        word(")");
        break;
      case Delimiter::Bracket:
        need_space_ = false;
        word("]");
        break;
      case Delimiter::Brace:
        // `{` leaves a space owed, which pads `{ a }`; dropping it here makes an empty pair `{}`.
        if (empty_) need_space_ = false;
        word("}");
        break;
      case Delimiter::None: break;
    }
    empty_ = false;
  }
  void leaf() { empty_ = false; }

  void input_entries(const Buffer& buf, uint32_t begin, uint32_t end) {
    for (uint32_t i = begin; i < end && i < buf.size(); ++i) {
      const Entry& e = buf.at(i);
      switch (e.kind) {
        case Entry::Kind::Ident:
          leaf();
          word(buf.written(i));
          break;
        case Entry::Kind::Punct:
          leaf();
          word(buf.text(i), e.is_joint());
          break;
        case Entry::Kind::Literal:
          leaf();
          word(buf.text(i));
          break;
        case Entry::Kind::Open:
          leaf();
          open(e.delimiter());
          break;
        case Entry::Kind::Close: close(); break;
      }
    }
  }

  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  bool need_space_ = false;
  bool empty_ = false;
  std::vector<Delimiter> stack_;
};

}  // namespace

std::string print(const TokenStream& stream, const Buffer* input) {
  Printer p;
  for (const Token& t : stream.tokens()) {
    switch (t.kind) {
      case Token::Kind::Ident:
        p.leaf();
        // Joint, so the prefix sticks to the name, as in `r#type`.
        if (t.is_raw()) p.word("r#", true);
        p.word(t.text());
        break;
      case Token::Kind::Punct:
        p.leaf();
        p.word(t.text(), t.spacing() == Spacing::Joint);
        break;
      case Token::Kind::Literal:
        p.leaf();
        p.word(t.text());
        break;
      case Token::Kind::String:
        p.leaf();
        // Unlike a Literal, this text is not yet quoted.
        p.word(quote_string(t.text()));
        break;
      case Token::Kind::Open:
        p.leaf();
        p.open(t.delimiter());
        break;
      case Token::Kind::Close: p.close(); break;
      case Token::Kind::Input:
        if (input == nullptr || t.input >= input->size()) {
          p.word("<input " + std::to_string(t.input) + ">");
        } else {
          p.input_entries(*input, t.input, input->tree_end(t.input));
        }
        break;
    }
  }
  return p.take();
}

std::string print(const Buffer& input, Range range) {
  Printer p;
  p.input_entries(input, range.begin, range.end);
  return p.take();
}

}  // namespace zel
