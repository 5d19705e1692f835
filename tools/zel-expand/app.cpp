#include "zel-expand/app.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "frame/expand.h"
#include "support/print.h"
#include "support/source_file.h"
#include "tokens/abort.h"
#include "tokens/parser.h"
#include "zel-expand/format.h"
#include "zel-expand/input.h"
#include "zel-expand/rustfmt.h"
#include "zel-expand/scan.h"

#ifndef ZEL_EXPAND_VERSION
#define ZEL_EXPAND_VERSION "unknown"
#endif

namespace zel::expand_tool {
namespace {

// In the order of the derive table, so that the index is the `Derive`.
constexpr std::string_view kDeriveNames[kDeriveCount] = {
    "FromPrimitive", "ToPrimitive", "ZelOps", "ZelCast", "Zero", "One", "Zel", "Float", "Signed", "Unsigned"};

std::optional<Derive> derive_named(std::string_view name) {
  for (uint32_t i = 0; i < kDeriveCount; ++i) {
    if (kDeriveNames[i] == name) return static_cast<Derive>(i);
  }
  return std::nullopt;
}

std::string derive_list() {
  std::string s;
  for (uint32_t i = 0; i < kDeriveCount; ++i) {
    if (i) s += ", ";
    s += kDeriveNames[i];
  }
  return s;
}

// Line and column of byte offsets, without rescanning the source each time.
class Locator {
 public:
  Locator(std::string_view source, const std::string& name) : source_(source), name_(name) {
    starts_.push_back(0);
    for (size_t i = 0; i < source.size(); ++i) {
      if (source[i] == '\n') starts_.push_back(static_cast<uint32_t>(i + 1));
    }
  }

  std::string at(uint32_t offset) const {
    const size_t line =
        static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
    const uint32_t start = starts_[line - 1];
    // The core counts the columns; the first line alone may carry a byte order mark.
    uint32_t column = 0;
    if (line == 1) {
      column = line_column(source_, offset).second;
    } else {
      const std::string_view rest = source_.substr(start);
      column = line_column(rest, offset - start).second;
      // On a later line a leading U+FEFF is an ordinary character.
      if (rest.substr(0, 3) == "\xEF\xBB\xBF" && offset - start >= 3) ++column;
    }
    return name_ + ":" + std::to_string(line) + ":" + std::to_string(column);
  }

 private:
  std::string_view source_;
  const std::string& name_;
  std::vector<uint32_t> starts_;
};

std::string as_comment(const std::string& text) {
  std::string out = "// ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "// ";
  }
  return out;
}

std::string type_name(const Buffer& buf, uint32_t index) {
  if (index >= buf.size() || buf.at(index).kind != Entry::Kind::Ident) return "<unnamed>";
  return (buf.at(index).flag ? "r#" : "") + std::string(buf.text(index));
}

// One derive's result, ready to print either way.
struct Section {
  std::string header;  // the comment line(s) before the code
  std::string canonical;
  std::string pretty;
};

class Expander {
 public:
  Expander(std::string_view source, const std::string& display, const Options& options)
      : display_(display), options_(options), source_(source), locator_(source, display) {}

  Outcome run() {
    LexResult lexed = lex_file(source_);
    if (!lexed.buffer) {
      outcome_.err += locator_.at(lexed.error_offset) + ": error: " + lexed.error + "\n";
      outcome_.status = 1;
      return std::move(outcome_);
    }
    buf_ = &*lexed.buffer;
    offsets_ = &lexed.offsets;
    const std::vector<FoundDefinition> defs = find_definitions(*buf_);
    size_t handled = 0;
    for (const FoundDefinition& def : defs) {
      handled += options_.dump_tokens ? dump_definition(def) : expand_definition(def);
    }
    if (handled == 0) {
      outcome_.err += display_ + ": note: no struct, enum or union here derives " +
                      (options_.dump_tokens ? std::string("anything") : selected_list()) + "\n";
    }
    if (!options_.dump_tokens) outcome_.out = render();
    return std::move(outcome_);
  }

 private:
  std::string where(uint32_t entry) const {
    return locator_.at(entry < offsets_->size() ? (*offsets_)[entry] : 0);
  }

  bool selected(const std::string& name) const {
    if (options_.derives.empty()) return options_.dump_tokens || derive_named(name).has_value();
    return std::find(options_.derives.begin(), options_.derives.end(), name) != options_.derives.end();
  }

  std::string selected_list() const {
    if (options_.derives.empty()) return "any of " + derive_list();
    std::string s;
    for (const std::string& d : options_.derives) s += (s.empty() ? "" : ", ") + d;
    return s;
  }

  size_t dump_definition(const FoundDefinition& def) {
    size_t n = 0;
    for (size_t k = 0; k < def.attrs.size(); ++k) {
      const OuterAttribute& a = def.attrs[k];
      if (!a.is_derive || std::none_of(a.derives.begin(), a.derives.end(),
                                       [&](const DerivePath& p) { return selected(p.name); })) {
        continue;
      }
      std::optional<DeriveInput> input = derive_input(*buf_, def, k);
      if (!input) continue;
      outcome_.out += "== " + (def.name ? type_name(*buf_, *def.name) : "<unnamed>") + "\n";
      outcome_.out += dump(input->buffer, Range{0, static_cast<uint32_t>(input->buffer.size())});
      ++n;
    }
    return n;
  }

  void fail(const std::string& location, const std::string& what, const std::string& message) {
    outcome_.err += location + ": error: " + what + ": " + message + "\n";
    outcome_.status = 1;
  }

  size_t expand_definition(const FoundDefinition& def) {
    // (attribute, path) of every selected derive, in source order.
    std::vector<std::pair<size_t, const DerivePath*>> wanted;
    for (size_t k = 0; k < def.attrs.size(); ++k) {
      for (const DerivePath& p : def.attrs[k].derives) {
        if (derive_named(p.name) && selected(p.name)) wanted.emplace_back(k, &p);
      }
    }
    if (wanted.empty()) return 0;
    const std::string place = where(def.begin);
    std::string name = def.name ? type_name(*buf_, *def.name) : "<unnamed>";

    std::map<size_t, DeriveInput> inputs;  // one per derive attribute
    for (const auto& w : wanted) {
      if (inputs.count(w.first)) continue;
      std::optional<DeriveInput> input = derive_input(*buf_, def, w.first);
      if (!input) {
        fail(place, name, "zel-expand internal error: the definition's tokens are unbalanced");
        return wanted.size();
      }
      inputs.emplace(w.first, std::move(*input));
    }

    // The input is the same definition for every derive: a parse error is
    // reported once, where the parser puts it.
    const DeriveInput& first = inputs.at(wanted.front().first);
    ParseResult parsed = parse_type_definition(first.buffer);
    if (!parsed.definition) {
      std::string derives;
      for (const auto& w : wanted) derives += (derives.empty() ? "" : ", ") + w.second->name;
      const std::string what = derives + " for " + name;
      const ParseError& e = parsed.error;
      const std::string loc = e.start >= 0 && static_cast<size_t>(e.start) < first.origin.size()
                                  ? where(first.origin[static_cast<size_t>(e.start)])
                                  : where(wanted.front().second->first);
      fail(loc, what, e.text);
      sections_.push_back({as_comment(what + " (" + place + "): error: " + e.text) + "\n", "", ""});
      return wanted.size();
    }
    name = type_name(first.buffer, parsed.definition->name);

    for (const auto& w : wanted) {
      const DeriveInput& input = inputs.at(w.first);
      const std::string what = w.second->name + " for " + name;
      const std::string header = as_comment(what + " (" + place + ")") + "\n";
      try {
        const TokenStream tokens = expand(*derive_named(w.second->name), input.buffer);
        sections_.push_back({header, print(tokens, &input.buffer), pretty(tokens, input.buffer)});
      } catch (const Abort& a) {
        fail(where(w.second->first), what, a.message);
        sections_.push_back({as_comment(what + " (" + place + "): error: " + a.message) + "\n", "", ""});
      } catch (const std::exception& e) {
        fail(where(w.second->first), what, std::string("zel-expand internal error: ") + e.what());
        sections_.push_back({as_comment(what + " (" + place + "): internal error") + "\n", "", ""});
      }
    }
    return wanted.size();
  }

  std::string render() const {
    std::string text;
    const bool any_code = std::any_of(sections_.begin(), sections_.end(),
                                      [](const Section& s) { return !s.canonical.empty(); });
    if (options_.rustfmt && any_code) {
      for (const Section& s : sections_) {
        if (!text.empty()) text += "\n";
        text += s.header;
        if (!s.canonical.empty()) text += s.canonical + "\n";
      }
      if (std::optional<std::string> formatted = run_rustfmt(text)) return std::move(*formatted);
      text.clear();
    }
    for (const Section& s : sections_) {
      if (!text.empty()) text += "\n";
      text += s.header + s.pretty;
    }
    return text;
  }

  const std::string& display_;
  const Options& options_;
  std::string_view source_;
  Locator locator_;
  const Buffer* buf_ = nullptr;
  const std::vector<uint32_t>* offsets_ = nullptr;
  std::vector<Section> sections_;
  Outcome outcome_;
};

}  // namespace

Arguments parse_arguments(const std::vector<std::string>& args) {
  Arguments r;
  auto error = [&r](std::string message) {
    r.action = Arguments::Action::Error;
    r.error = std::move(message);
    return r;
  };
  bool have_path = false;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_done || a == "-" || a.empty() || a[0] != '-') {
      if (have_path) return error("more than one input file given (`" + r.options.path + "`, `" + a + "`)");
      r.options.path = a;
      have_path = true;
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help" || a == "-h") {
      r.action = Arguments::Action::Help;
      return r;
    } else if (a == "--version" || a == "-V") {
      r.action = Arguments::Action::Version;
      return r;
    } else if (a == "--no-rustfmt") {
      r.options.rustfmt = false;
    } else if (a == "--dump-tokens") {
      r.options.dump_tokens = true;
    } else if (a == "--derive" || a.rfind("--derive=", 0) == 0) {
      std::string name;
      if (a == "--derive") {
        if (i + 1 >= args.size()) return error("`--derive` needs a derive name");
        name = args[++i];
      } else {
        name = a.substr(9);
      }
      if (name.empty()) return error("`--derive` needs a derive name");
      r.options.derives.push_back(name);
    } else {
      return error("unknown option `" + a + "`");
    }
  }
  if (!r.options.dump_tokens) {
    for (const std::string& d : r.options.derives) {
      if (!derive_named(d)) return error("unknown derive `" + d + "`; the derives are " + derive_list());
    }
  }
  return r;
}

std::string version_line() { return std::string("zel-expand ") + ZEL_EXPAND_VERSION + "\n"; }

std::string usage() {
  return "Usage: zel-expand [OPTIONS] [FILE]\n"
         "\n"
         "Prints the code that zel_derive generates for every struct, enum and union\n"
         "in FILE (standard input when FILE is `-` or absent) that derives one of:\n"
         "  " +
         derive_list() +
         "\n"
         "\n"
         "Options:\n"
         "  --derive NAME   expand only this derive (may be repeated)\n"
         "  --no-rustfmt    do not format through rustfmt; use the built-in layout\n"
         "  --dump-tokens   print, one per line, the tokens each derive attribute's\n"
         "                  derives receive (any derive; --derive then takes any name)\n"
         "  -h, --help      print this help\n"
         "  -V, --version   print the version\n"
         "\n"
         "Each derive receives the definition with its other attributes, doc comments\n"
         "as #[doc = \"...\"], and without the #[derive] attributes up to and including\n"
         "its own, as the compiler hands it over; #[cfg] and #[cfg_attr] are not\n"
         "evaluated, and derives written inside #[cfg_attr] are not seen.\n"
         "\n"
         "Exit status: 0 when everything expanded, 1 when a definition failed or FILE\n"
         "does not lex, 2 for bad arguments or an unreadable FILE.\n";
}

Outcome expand_source(std::string_view source, const std::string& display_name, const Options& options) {
  return Expander(source, display_name, options).run();
}

}  // namespace zel::expand_tool
