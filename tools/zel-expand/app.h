// The command's logic, apart from the process around it, so tests can drive it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zel-expand/sources.h"

namespace zel::expand_tool {

struct Options {
  std::vector<std::string> derives;  // `--derive` names, in order; empty: every derive
  bool rustfmt = true;
  bool dump_tokens = false;
  std::vector<std::string> paths;  // files and folders, in order; none: standard input
};

struct Arguments {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  Options options;
  std::string error;  // Action::Error
};

/// Reads the arguments that follow the program name.
Arguments parse_arguments(const std::vector<std::string>& args);

std::string usage();
std::string version_line();

struct Outcome {
  std::string out;
  std::string err;
  int status = 0;  // 0: all expanded; 1: a definition failed or a source does not lex
};

/// Expands every selected derive of every definition in each source, in
/// order. A source named itself that has none gets a note; the files found
/// beneath a folder get one note for the folder, only when none has any.
Outcome expand_sources(const std::vector<Source>& sources, const Options& options);

/// The same for one source named `display_name`.
Outcome expand_source(std::string_view source, const std::string& display_name, const Options& options);

}  // namespace zel::expand_tool
