// The command's logic, apart from the process around it, so tests can drive it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zel::expand_tool {

struct Options {
  std::vector<std::string> derives;  // `--derive` names, in order; empty: every derive
  bool rustfmt = true;
  bool dump_tokens = false;
  std::string path = "-";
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
  int status = 0;  // 0: all expanded; 1: a definition failed or the source does not lex
};

/// Expands every selected derive of every definition in `source`; messages
/// name the source `display_name`.
Outcome expand_source(std::string_view source, const std::string& display_name, const Options& options);

}  // namespace zel::expand_tool
