// The texts to expand: files, the `.rs` files beneath folders, standard input.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zel::expand_tool {

/// One text to expand, with line endings as the compiler sees them.
struct Source {
  std::string name;  // how messages name it: its path, or `<stdin>`
  std::string text;
  std::string folder;  // the folder argument it was found beneath; empty when named itself
};

struct Sources {
  std::vector<Source> sources;
  std::string err;  // a line for each file or folder that could not be read, or a folder without `.rs` files
  int status = 0;   // 0, or 2 when something could not be read
};

/// The `.rs` files beneath `folder`, depth first with the entries of each
/// folder sorted by name, so the order is the same on every machine. Entries
/// whose names start with `.` are skipped, and links to folders are not
/// followed. Appends to `err` for a folder that cannot be listed.
std::vector<std::string> rust_files_beneath(const std::string& folder, std::string& err);

/// Reads what one command-line path names: `-` is `in`, a folder stands for
/// its `.rs` files, anything else is read as a file.
Sources read_sources(const std::string& path, std::FILE* in);

}  // namespace zel::expand_tool
