// zel-expand: shows what the derives generate for the definitions in files and folders.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "zel-expand/app.h"
#include "zel-expand/sources.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

bool write_all(std::FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zel::expand_tool;
#if defined(_WIN32)
  // Bytes as they are: no CR LF translation either way.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Arguments parsed = parse_arguments(args);
  switch (parsed.action) {
    case Arguments::Action::Help: return write_all(stdout, usage()) ? 0 : 2;
    case Arguments::Action::Version: return write_all(stdout, version_line()) ? 0 : 2;
    case Arguments::Action::Error:
      std::fprintf(stderr, "zel-expand: %s\nTry `zel-expand --help`.\n", parsed.error.c_str());
      return 2;
    case Arguments::Action::Run: break;
  }
  // One path at a time, so the output comes as it is made and the messages
  // follow the order of the paths.
  const std::vector<std::string> standard_input{"-"};
  const std::vector<std::string>& paths =
      parsed.options.paths.empty() ? standard_input : parsed.options.paths;
  int status = 0;
  bool any_output = false;
  for (const std::string& path : paths) {
    const Sources read = read_sources(path, stdin);
    const Outcome outcome = expand_sources(read.sources, parsed.options);
    const bool separate = any_output && !outcome.out.empty() && !parsed.options.dump_tokens;
    if (!write_all(stdout, (separate ? "\n" : "") + outcome.out)) {
      std::fprintf(stderr, "zel-expand: cannot write the output\n");
      return 2;
    }
    any_output = any_output || !outcome.out.empty();
    write_all(stderr, read.err + outcome.err);
    status = std::max({status, read.status, outcome.status});
  }
  return status;
}
