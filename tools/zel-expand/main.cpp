// zel-expand: shows what the derives generate for the definitions of a file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/source_file.h"
#include "zel-expand/app.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

bool read_all(std::FILE* f, std::string& out) {
  char chunk[1 << 16];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, f);
    out.append(chunk, got);
    if (got < sizeof chunk) return !std::ferror(f);
  }
}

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
  const Options& options = parsed.options;
  const bool from_stdin = options.path == "-";
  std::string source;
  std::FILE* f = from_stdin ? stdin : std::fopen(options.path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "zel-expand: cannot open `%s`: %s\n", options.path.c_str(), std::strerror(errno));
    return 2;
  }
  errno = 0;
  const bool read_ok = read_all(f, source);
  const int read_errno = errno;
  if (!from_stdin) std::fclose(f);
  if (!read_ok) {
    std::fprintf(stderr, "zel-expand: cannot read `%s`: %s\n", from_stdin ? "<stdin>" : options.path.c_str(),
                 read_errno ? std::strerror(read_errno) : "read error");
    return 2;
  }
  // Lines and columns are then counted in the text the compiler sees too.
  source = zel::normalize_line_endings(source);
  const Outcome outcome = expand_source(source, from_stdin ? "<stdin>" : options.path, options);
  const bool written = write_all(stdout, outcome.out);
  write_all(stderr, outcome.err);
  if (!written) {
    std::fprintf(stderr, "zel-expand: cannot write the output\n");
    return 2;
  }
  return outcome.status;
}
