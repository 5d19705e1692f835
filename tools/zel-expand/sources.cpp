/*
 * Turns one command-line path into texts ready to expand, gathering messages and a status along
 * the way instead of stopping at the first failure. A folder is first walked into a sorted file
 * list, then each file is read in turn; standard input and single files go through the same
 * reading loop. Each text has its line endings normalized before it is stored.
 */
#include "zel-expand/sources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "support/source_file.h"

namespace zel::expand_tool {
namespace {

namespace fs = std::filesystem;

// Appends to `out`, so a caller reusing a string must clear it first. A short read means end of
// file or an error, and ferror tells which.
bool read_all(std::FILE* f, std::string& out) {
  char chunk[1 << 16];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, f);
    out.append(chunk, got);
    if (got < sizeof chunk) return !std::ferror(f);
  }
}

// The file's bytes, or a message for `err`.
bool read_file(const std::string& path, std::string& text, std::string& err) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    // Saved at once, since building the message may allocate and change errno.
    const int open_errno = errno;
    err += "zel-expand: cannot open `" + path + "`: " + std::strerror(open_errno) + "\n";
    return false;
  }
  // Cleared so that a zero afterwards means no cause was given, and the message falls back to
  // "read error".
  errno = 0;
  const bool ok = read_all(f, text);
  const int read_errno = errno;
  std::fclose(f);
  if (!ok) {
    err += "zel-expand: cannot read `" + path +
           "`: " + (read_errno ? std::strerror(read_errno) : "read error") + "\n";
  }
  return ok;
}

// An error such as a missing path counts as no folder, so read_sources goes on to open it as a
// file and reports that failure.
bool is_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::path(path), ec);
}

}  // namespace

std::vector<std::string> rust_files_beneath(const std::string& folder, std::string& err) {
  std::vector<std::string> files;
  // Paths still to visit, the next one last. An explicit stack: a deep tree
  // costs memory, never the call stack.
  std::vector<fs::path> pending{fs::path(folder)};
  bool top = true;
  while (!pending.empty()) {
    fs::path at = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    // The folder named by the caller is listed even when it is a link; links to folders further
    // down are not entered.
    const bool is_dir = top || (!fs::is_symlink(at, ec) && fs::is_directory(at, ec));
    top = false;
    if (!is_dir) {
      if (at.extension() == ".rs" && fs::is_regular_file(at, ec)) files.push_back(at.string());
      continue;
    }
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().filename().string().rfind('.', 0) != 0) entries.push_back(it->path());
    }
    // Entries gathered before the error are dropped too, and the walk goes on with the other
    // pending paths.
    if (ec) {
      err += "zel-expand: cannot list `" + at.string() + "`: " + ec.message() + "\n";
      continue;
    }
    // Sorted in descending order because the stack is popped from the back: a, b, c are pushed as
    // c, b, a, and a is visited first.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() > b.filename(); });
    pending.insert(pending.end(), std::make_move_iterator(entries.begin()),
                   std::make_move_iterator(entries.end()));
  }
  return files;
}

Sources read_sources(const std::string& path, std::FILE* in) {
  Sources r;
  auto add = [&r](std::string name, const std::string& text, std::string folder) {
    // Lines and columns are then counted in the text the compiler sees too.
    r.sources.push_back({std::move(name), normalize_line_endings(text), std::move(folder)});
  };
  std::string text;
  if (path == "-") {
    errno = 0;
    if (read_all(in, text)) {
      add("<stdin>", text, "");
    } else {
      const int read_errno = errno;
      r.err += std::string("zel-expand: cannot read `<stdin>`: ") +
               (read_errno ? std::strerror(read_errno) : "read error") + "\n";
      r.status = 2;
    }
  } else if (is_folder(path)) {
    const std::vector<std::string> files = rust_files_beneath(path, r.err);
    // Checked before the note below is added, so a folder without `.rs` files keeps status 0.
    if (!r.err.empty()) r.status = 2;
    if (files.empty() && r.err.empty()) r.err += path + ": note: no `.rs` file here\n";
    for (const std::string& file : files) {
      text.clear();
      if (read_file(file, text, r.err)) {
        add(file, text, path);
      } else {
        r.status = 2;
      }
    }
  } else if (read_file(path, text, r.err)) {
    add(path, text, "");
  } else {
    r.status = 2;
  }
  return r;
}

}  // namespace zel::expand_tool
