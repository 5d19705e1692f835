/*
 * Turns command-line arguments into options, and source texts into printed expansions with their
 * messages. expand_sources() runs one Expander per source, all adding to a single Outcome.
 * Expander::run() lexes the text, finds the definitions and either dumps the tokens their derive
 * attributes would receive or collects Sections, which render() joins at the end. Positions travel
 * back in two steps: `origin` leads from an entry of a derive's input to an entry of the file, and
 * the lexer's offsets lead from there to a line and column.
 */
#include "zel-expand/app.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "base/abort.h"
#include "request/expand.h"
#include "support/derives.h"
#include "support/print.h"
#include "support/source_file.h"
#include "support/std_types.h"
#include "syntax/parser.h"
#include "zel-expand/format.h"
#include "zel-expand/input.h"
#include "zel-expand/rustfmt.h"
#include "zel-expand/scan.h"

#ifndef ZEL_EXPAND_VERSION
#define ZEL_EXPAND_VERSION "unknown"
#endif

namespace zel::expand_tool {
namespace {

// Compares exact spellings, so case matters. The casts rely on the derives being numbered from 0
// without gaps.
std::optional<Derive> derive_named(std::string_view name) {
  for (uint32_t i = 0; i < kDeriveCount; ++i) {
    if (derive_name(static_cast<Derive>(i)) == name) return static_cast<Derive>(i);
  }
  return std::nullopt;
}

std::string derive_list() {
  std::string s;
  for (uint32_t i = 0; i < kDeriveCount; ++i) {
    if (i) s += ", ";
    s += derive_name(static_cast<Derive>(i));
  }
  return s;
}

// The note for a source, or the files beneath a folder (`in_files`), where
// no definition derives what was asked for.
std::string nothing_derived(const std::string& where, bool in_files, const Options& options) {
  std::string wanted = "anything";
  if (!options.dump_tokens) {
    wanted = options.derives.empty() ? "any of " + derive_list() : "";
    for (const std::string& d : options.derives) wanted += (wanted.empty() ? "" : ", ") + d;
  }
  return where + ": note: no struct, enum or union " + (in_files ? "in its `.rs` files" : "here") +
         " derives " + wanted + "\n";
}

// Line and column of byte offsets, without rescanning the source each time.
class Locator {
 public:
  // Records the offset at which every line starts. Offset 0 is entered first, so the table is
  // never empty and at() can step back one entry for any offset. The name is kept by reference and
  // must outlive the locator.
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
      // Counting from the line's own start keeps the work to one line. line_column() takes this
      // text for a whole source and skips a leading U+FEFF, so one is added back: three bytes in,
      // it returns 1 and the column becomes 2.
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

// Starts each line with `// `, which keeps a message of several lines out of the printed code.
std::string as_comment(const std::string& text) {
  std::string out = "// ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "// ";
  }
  return out;
}

std::string type_name(const Buffer& buf, uint32_t index) {
  if (index >= buf.size() || !buf.at(index).is(Entry::Kind::Ident)) return "<unnamed>";
  return to_std(buf.written(index));
}

// One derive's result, ready to print either way.
struct Section {
  std::string header;  // the comment line(s) before the code
  // The text handed to rustfmt; empty when the derive failed, which render() takes as a section
  // without code.
  std::string canonical;
  // The built-in layout, made up front because render() learns only later whether rustfmt
  // succeeded.
  std::string pretty;
};

class Expander {
 public:
  Expander(std::string_view source, const std::string& display, const Options& options, Outcome& out)
      : options_(options), source_(source), locator_(source, display), out_(out) {}

  /// Appends to the outcome; false when no definition derives any selected
  /// derive (a source that does not lex has its error instead).
  bool run() {
    LexResult lexed = lex_file(source_);
    if (!lexed.buffer) {
      out_.err += locator_.at(lexed.error_offset) + ": error: " + to_std(lexed.error) + "\n";
      out_.status = 1;
      // Counts as handled, so expand_sources() does not add a note that nothing was derived.
      return true;
    }
    buf_ = &*lexed.buffer;
    offsets_ = &lexed.offsets;
    const std::vector<FoundDefinition> defs = find_definitions(*buf_);
    size_t handled = 0;
    for (const FoundDefinition& def : defs) {
      handled += options_.dump_tokens ? dump_definition(def) : expand_definition(def);
    }
    if (!options_.dump_tokens) {
      const std::string text = render();
      // The outcome may already hold the text of earlier sources; a blank line keeps them apart,
      // and a source that adds nothing leaves no gap.
      if (!out_.out.empty() && !text.empty()) out_.out += "\n";
      out_.out += text;
    }
    return handled > 0;
  }

 private:
  std::string where(uint32_t entry) const {
    return locator_.at(entry < offsets_->size() ? (*offsets_)[entry] : 0);
  }

  // Without `--derive`, a dump takes any name while an expansion takes the known derives only.
  // With `--derive`, the name must match one of those given exactly.
  bool selected(const std::string& name) const {
    if (options_.derives.empty()) return options_.dump_tokens || derive_named(name).has_value();
    return std::find(options_.derives.begin(), options_.derives.end(), name) != options_.derives.end();
  }

  // Writes one dump per derive attribute, not per derive, because all derives listed in an
  // attribute receive the same tokens. An attribute needs one selected name to be dumped;
  // `#[derive()]` has none and is passed over. Returns the number of dumps.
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
      out_.out += "== " + (def.name ? type_name(*buf_, *def.name) : "<unnamed>") + "\n";
      out_.out += dump(input->buffer, Range{0, static_cast<uint32_t>(input->buffer.size())});
      ++n;
    }
    return n;
  }

  void fail(const std::string& location, const std::string& what, const std::string& message) {
    out_.err += location + ": error: " + what + ": " + message + "\n";
    out_.status = 1;
  }

  // Cuts out the inputs, parses once, then expands the wanted derives one by one. Returns the
  // number wanted even when they fail, so that a failed definition is not also reported as
  // deriving nothing.
  size_t expand_definition(const FoundDefinition& def) {
    // (attribute, path) of every selected derive, in source order.
    std::vector<std::pair<size_t, const DerivePath*>> wanted;
    for (size_t k = 0; k < def.attrs.size(); ++k) {
      for (const DerivePath& p : def.attrs[k].derives) {
        // The lookup is needed besides selected(), which accepts any name listed in the options:
        // the expansion below dereferences derive_named() without a check.
        if (derive_named(p.name) && selected(p.name)) wanted.emplace_back(k, &p);
      }
    }
    if (wanted.empty()) return 0;
    // Where rustc's item spans start: after the doc comments and attributes.
    const std::string place = where(def.item);
    std::string name = def.name ? type_name(*buf_, *def.name) : "<unnamed>";

    std::map<size_t, DeriveInput> inputs;  // one per derive attribute
    for (const auto& w : wanted) {
      // Derives of one attribute share an input. For `#[derive(A, B)] #[derive(C)]` with all
      // selected, `wanted` is (0, A), (0, B), (1, C) and two inputs are cut: the first still
      // contains `#[derive(C)]`, the second contains neither attribute.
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
      // The parser counts entries of the derive's input, so the index goes through `origin` to
      // reach the file. A negative or too large start names no entry, and the first wanted derive
      // is shown instead.
      const std::string loc = e.start >= 0 && static_cast<size_t>(e.start) < first.origin.size()
                                  ? where(first.origin[static_cast<size_t>(e.start)])
                                  : where(wanted.front().second->first);
      const std::string message = to_std(e.text);
      fail(loc, what, message);
      sections_.push_back({as_comment(what + " (" + place + "): error: " + message) + "\n", "", ""});
      return wanted.size();
    }
    // This index belongs to the derive's input, whereas `def.name` counts the file's entries.
    name = type_name(first.buffer, parsed.definition->name);

    for (const auto& w : wanted) {
      const DeriveInput& input = inputs.at(w.first);
      const std::string what = w.second->name + " for " + name;
      const std::string header = as_comment(what + " (" + place + ")") + "\n";
      // An exception ends one derive only: its section becomes a comment without code, and the
      // derives after it still expand.
      try {
        const TokenStream tokens = expand(*derive_named(w.second->name), input.buffer);
        sections_.push_back({header, print(tokens, &input.buffer), pretty(tokens, input.buffer)});
      } catch (const Abort& a) {
        // A refusal is reported at its culprit, as the compiler shows it; without one, at the derive.
        const std::string message = to_std(a.message);
        const bool at_input = a.culprit && a.culprit->first < input.origin.size();
        fail(at_input ? where(input.origin[a.culprit->first]) : where(w.second->first), what, message);
        sections_.push_back({as_comment(what + " (" + place + "): error: " + message) + "\n", "", ""});
      } catch (const std::exception& e) {
        fail(where(w.second->first), what, std::string("zel-expand internal error: ") + e.what());
        sections_.push_back({as_comment(what + " (" + place + "): internal error") + "\n", "", ""});
      }
    }
    return wanted.size();
  }

  // Gives rustfmt all sections of the source as one text, so a single run formats them, and a
  // failure of that run puts the whole source in the built-in layout. When no section has code,
  // rustfmt is not started.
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

  const Options& options_;
  std::string_view source_;
  Locator locator_;
  // Set by run() to point into its local lex result, as is `offsets_`, so both are of use only
  // while run() is working.
  const Buffer* buf_ = nullptr;
  const Vec<uint32_t>* offsets_ = nullptr;
  std::vector<Section> sections_;
  Outcome& out_;
};

}  // namespace

// Reads from left to right and stops at the first help, version or error: `--help --bogus` shows
// the help, `--bogus --help` is an error.
Arguments parse_arguments(const std::vector<std::string>& args) {
  Arguments r;
  auto error = [&r](std::string message) {
    r.action = Arguments::Action::Error;
    r.error = std::move(message);
    return r;
  };
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // After `--` everything is a path, even `--help`. A lone `-` stands for standard input, which
    // can be read only once, so a second one is refused; other paths may repeat.
    if (options_done || a == "-" || a.empty() || a[0] != '-') {
      const std::vector<std::string>& paths = r.options.paths;
      if (a == "-" && std::find(paths.begin(), paths.end(), a) != paths.end()) {
        return error("standard input (`-`) given more than once");
      }
      r.options.paths.push_back(a);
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
      // The separate form takes the next argument whatever it looks like, so `--derive --help`
      // asks for a derive called `--help`. In the joined form the name starts after the 9
      // characters of `--derive=`.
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
  // Checked after the loop so that `--dump-tokens`, which allows any name, works before or after
  // `--derive`.
  if (!r.options.dump_tokens) {
    for (const std::string& d : r.options.derives) {
      if (!derive_named(d)) return error("unknown derive `" + d + "`; the derives are " + derive_list());
    }
  }
  return r;
}

std::string version_line() { return std::string("zel-expand ") + ZEL_EXPAND_VERSION + "\n"; }

std::string usage() {
  return "Usage: zel-expand [OPTIONS] [PATH]...\n"
         "\n"
         "Prints the code that zel_derive generates for every struct, enum and union\n"
         "in the files given that derives one of:\n"
         "  " +
         derive_list() +
         "\n"
         "\n"
         "A folder stands for the .rs files beneath it, taken in order of their paths\n"
         "(names that start with `.` are skipped). `-`, or no PATH, reads standard\n"
         "input. Each result is headed by the path, line and column of its item: the\n"
         "`pub`, `struct`, `enum` or `union` after the doc comment and attributes.\n"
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
         "Exit status: 0 when everything expanded, 1 when a definition failed or a\n"
         "file does not lex, 2 for bad arguments or a PATH that cannot be read.\n";
}

// Sources of one folder must stand next to each other, because a change of `folder` is what ends
// it. If src/x.rs derives nothing but src/y.rs does, no note appears; if neither does, one note
// names the folder after its last file.
Outcome expand_sources(const std::vector<Source>& sources, const Options& options) {
  Outcome all;
  bool folder_has_any = false;
  for (size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    const bool any = Expander(s.text, s.name, options, all).run();
    if (s.folder.empty()) {
      if (!any) all.err += nothing_derived(s.name, false, options);
      continue;
    }
    folder_has_any = folder_has_any || any;
    const bool folder_ends = i + 1 == sources.size() || sources[i + 1].folder != s.folder;
    if (folder_ends && !folder_has_any) all.err += nothing_derived(s.folder, true, options);
    if (folder_ends) folder_has_any = false;
  }
  return all;
}

// The empty folder marks the source as named itself, so it gets its own note when nothing is
// derived.
Outcome expand_source(std::string_view source, const std::string& display_name, const Options& options) {
  return expand_sources({Source{display_name, std::string(source), ""}}, options);
}

}  // namespace zel::expand_tool
